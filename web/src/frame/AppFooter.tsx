import type { MouseEvent } from "react";
import { openExternal } from "../platform";
import { FIGURE_NAME, HomepageUrl, MAKER_NAME, PRODUCT_NAME, homepageHost } from "../settings";
import { hand } from "../lib/faces";

export function openHomepage(e?: MouseEvent) {
  e?.preventDefault();
  openExternal(HomepageUrl).catch(() => {});
}

const Sep = () => (
  <span className="app-footer__sep" aria-hidden="true">
    ｜
  </span>
);

export function AppFooter({ version, onAbout }: { version: string; onAbout: () => void }) {
  return (
    <footer className="app-footer">
      <div className="app-footer__row">
        <span className="app-footer__maker">
          {hand("制作 ")}
          {MAKER_NAME}
        </span>
        <span> · </span>
        <a className="app-footer__link" href={HomepageUrl} onClick={openHomepage}>
          {homepageHost}
        </a>
        <Sep />
        <span>主题形象 {FIGURE_NAME}</span>
        <Sep />
        <span>v{version}</span>
        <Sep />
        <button type="button" className="app-footer__about" title={`关于${PRODUCT_NAME}`} onClick={onAbout}>
          关于
        </button>
      </div>
      <p className="app-footer__hand">{hand("Velmar · 有拿不准的，再扫一次就好 ～")}</p>
    </footer>
  );
}
