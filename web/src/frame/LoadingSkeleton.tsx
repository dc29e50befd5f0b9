import { useEffect, useState } from "react";
import avatarUrl from "../../assets/pictures/avatar.png";
import { hand } from "../lib/faces";

export const loadingMessages = [
  hand("正在读取你的电脑…"),
  hand("正在读取主板信息…"),
  hand("正在核对运行环境…"),
  hand("正在读取显卡与显示器…"),
  hand("正在检查硬盘健康度…"),
  hand("正在比对升级兼容性…"),
];

const MESSAGE_MS = 1500;

export function SkeletonLine({ w, mt }: { w: string; mt?: number }) {
  return <div className="skel skel-line" style={{ width: w, marginTop: mt ?? 0 }} aria-hidden="true" />;
}

export function LoadingSkeleton() {
  const [index, setIndex] = useState(0);
  useEffect(() => {
    const timer = setInterval(() => setIndex((i) => (i + 1) % loadingMessages.length), MESSAGE_MS);
    return () => clearInterval(timer);
  }, []);

  return (
    <div className="skel-shell" aria-busy="true" aria-live="polite">
      <div className="skel-intro">
        <img className="skel-intro__avatar" src={avatarUrl} alt="" width={42} height={42} draggable={false} />
        <span className="skel-intro__dot" aria-hidden="true" />
        <span key={index} className="skel-copy skel-swap">
          {loadingMessages[index]}
        </span>
      </div>
      <div className="score-row">
        <div className="glass-card card-pad skel-card skel-card--score">
          <div className="skel-ring" aria-hidden="true" />
          <div className="skel-card__lines">
            <SkeletonLine w="52%" mt={18} />
            <SkeletonLine w="34%" mt={10} />
            <SkeletonLine w="70%" mt={16} />
          </div>
        </div>
        <div className="glass-card card-pad skel-card">
          <SkeletonLine w="30%" />
          {[34, 43, 52, 61, 70].map((w, i) => (
            <div key={w} style={{ marginTop: i === 0 ? 16 : 14 }}>
              <SkeletonLine w={`${w}%`} />
              <div className="skel skel-bar" aria-hidden="true" />
            </div>
          ))}
        </div>
      </div>
      <div className="cards-grid">
        {Array.from({ length: 6 }, (_, i) => (
          <div key={i} className="glass-card card-pad skel-card">
            <div className="skel-card__head">
              <div className="skel skel-square" aria-hidden="true" />
              <div className="skel skel-title" aria-hidden="true" />
            </div>
            <SkeletonLine w="88%" mt={18} />
            <SkeletonLine w="74%" mt={10} />
            <SkeletonLine w="64%" mt={10} />
          </div>
        ))}
      </div>
      <p className="skel-foot">首次扫描通常需要 3–8 秒，请稍候 ～</p>
    </div>
  );
}
