import { createRoot } from "react-dom/client";
import "./styles/index.css";
import { App } from "./frame/App";
import { FaultBoundary, FrameFault } from "./frame/FaultBoundary";
import { detectDesktop } from "./platform";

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
  createRoot(document.getElementById("root")!).render(
    <FaultBoundary fallback={(message, reset) => <FrameFault message={message} onRetry={reset} />}>
      <App />
    </FaultBoundary>,
  );
}

mountApp();
