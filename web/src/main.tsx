import { StrictMode, useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import "./styles/index.css";

function App() {
  const [version, setVersion] = useState("1.2.0");
  useEffect(() => {
    import("./shell/core")
      .then((core) => core.invoke<{ version: string }>("app_info"))
      .then((info) => info.version && setVersion(info.version))
      .catch(() => {});
  }, []);
  return (
    <main>
      <h1>Velmar · 环境检测</h1>
      <p>v{version}</p>
    </main>
  );
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
