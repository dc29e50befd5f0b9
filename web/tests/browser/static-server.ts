// A plain static file server for the built page on loopback: what a
// developer's `vite preview` or any web server gives the page outside the
// shell. Records every path asked for.
import { createServer, type Server } from "node:http";
import { existsSync, readFileSync, statSync } from "node:fs";
import { extname, join, normalize } from "node:path";
import { DIST, TYPES } from "./harness";

export interface StaticServer {
  origin: string;
  requested: string[];
  close(): Promise<void>;
}

export async function serveDist(): Promise<StaticServer> {
  const requested: string[] = [];
  const server: Server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
    requested.push(path);
    const file = join(DIST, normalize(path === "/" ? "/index.html" : path).replace(/^\/+/, ""));
    if (!file.startsWith(DIST) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" }).end(readFileSync(file));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = server.address();
  if (!address || typeof address === "string") throw new Error("no port");
  return {
    origin: `http://127.0.0.1:${address.port}`,
    requested,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}
