// The two page faces (their families head --font-display and --font-hand in theme.css) arrive
// after the first frame: the window holds back its first picture while a face the page asked for
// is still loading, and until a face is there its fallback stands in ("swap").
import displayFace from "../../assets/fonts/zcool-xiaowei.woff2";
import handFace from "../../assets/fonts/ma-shan-zheng.woff2";

const FACES = [
  ["ZCOOL XiaoWei", displayFace],
  ["Ma Shan Zheng", handFace],
] as const;

export function loadFaces(): void {
  if (typeof FontFace === "undefined") return;
  for (const [family, url] of FACES) {
    const face = new FontFace(family, `url("${url}") format("woff2")`, { weight: "400", style: "normal", display: "swap" });
    document.fonts.add(face);
    // A face that fails to load leaves its fallback, as a failed style-sheet face would.
    face.load().catch(() => {});
  }
}
