import tseslint from "typescript-eslint";
import noMarkupFromData from "./lint/no-markup-from-data.js";

export default tseslint.config(
  { ignores: ["dist/**", "node_modules/**", "assets/**"] },
  {
    files: ["src/**/*.{ts,tsx}"],
    languageOptions: {
      parser: tseslint.parser,
      parserOptions: { ecmaFeatures: { jsx: true }, sourceType: "module" },
    },
    plugins: { velmar: { rules: { "no-markup-from-data": noMarkupFromData } } },
    rules: {
      "velmar/no-markup-from-data": "error",
      "no-eval": "error",
      "no-implied-eval": "error",
      "no-new-func": "error",
    },
  },
);
