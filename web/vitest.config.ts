import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["src/**/*.test.{ts,tsx}", "lint/**/*.test.ts"],
    environment: "node",
    // Date formatting tests read the local zone; pin it, tests switch it per case.
    env: { TZ: "Asia/Shanghai" },
  },
});
