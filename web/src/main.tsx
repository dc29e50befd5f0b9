import { createRoot, hydrateRoot } from "react-dom/client";
import { tabFromHash } from "./frame/tabs";
import { detectDesktop } from "./platform";
import { StartPage } from "./startPage";
import { loadFaces } from "./styles/faces";

export const faviconSvg =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">' +
  '<defs><radialGradient id="g" cx="30%" cy="24%" r="80%">' +
  '<stop offset="0" stop-color="#fff6f8"/><stop offset="0.42" stop-color="#f6a5b8"/><stop offset="1" stop-color="#c23a55"/>' +
  "</radialGradient></defs>" +
  '<circle cx="32" cy="32" r="30" fill="url(#g)"/><circle cx="47" cy="46" r="7" fill="#e8b04b"/></svg>';

const FAVICON_HREF = `data:image/svg+xml,${encodeURIComponent(faviconSvg)}`;

function mountApp() {
  const icon = document.createElement("link");
  icon.rel = "icon";
  icon.type = "image/svg+xml";
  icon.href = FAVICON_HREF;
  document.head.appendChild(icon);

  detectDesktop();
  const root = document.getElementById("root")!;
  // The built start page holds the first frame as the page renders it at an address without a
  // tab (scripts/start-markup.mjs): the page takes that markup over, so that the skeleton's
  // animations run on. An address that opens another tab, or a start page without the markup
  // (the development server's), gets the page rendered afresh in its place.
  if (root.firstElementChild && tabFromHash(window.location.hash) === tabFromHash("")) {
    hydrateRoot(root, <StartPage />);
  } else {
    createRoot(root).render(<StartPage />);
  }
  // This code runs once the first frame is painted (boot.ts), so the faces hold none back.
  loadFaces();
}

mountApp();
