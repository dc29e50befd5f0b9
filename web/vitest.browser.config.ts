import { defineConfig } from "vitest/config";

// Browser tests drive Debian's Chromium against the built page (web/dist).
export default defineConfig({
  test: {
    include: ["tests/browser/**/*.test.ts"],
    environment: "node",
    testTimeout: 60_000,
    hookTimeout: 30_000,
    maxWorkers: 2,
  },
});
