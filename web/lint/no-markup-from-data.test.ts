import { describe, it } from "vitest";
import { RuleTester } from "eslint";
import tseslint from "typescript-eslint";
import rule from "./no-markup-from-data.js";

RuleTester.describe = describe;
RuleTester.it = it;

const tester = new RuleTester({
  languageOptions: {
    parser: tseslint.parser,
    parserOptions: { ecmaFeatures: { jsx: true } },
    sourceType: "module",
  },
});

tester.run("no-markup-from-data", rule as unknown as Parameters<typeof tester.run>[1], {
  valid: [
    "const el = <p>{scan.system.caption}</p>;",
    'const el = <a href="https://tarnwell.dev/">x</a>;',
    "import { HomepageUrl } from './settings'; const el = <a href={HomepageUrl}>x</a>;",
    "import avatar from './a.png'; const el = <img src={avatar} />;",
    "const ICON = 'data:image/svg+xml,x'; link.href = ICON;",
    "el.textContent = scan.system.caption;",
    "el.setAttribute('title', scan.system.caption);",
    "const html = `<td>${escapeHtml(v)}</td>`;",
  ],
  invalid: [
    ["const el = <div dangerouslySetInnerHTML={{ __html: t }} />;", "dangerous"],
    ["React.createElement('div', { dangerouslySetInnerHTML: { __html: t } });", "dangerous"],
    ["el.innerHTML = scan.system.caption;", "sink"],
    ["el['outerHTML'] = t;", "sink"],
    ["el.insertAdjacentHTML('beforeend', t);", "call"],
    ["document.write(t);", "call"],
    ["const el = <a href={scan.runtime.git.path}>x</a>;", "url"],
    ["const el = <img src={`x/${name}`} />;", "url"],
    ["function f(u) { return <a href={u}>x</a>; }", "url"],
    ["function f() { const u = 'x'; return <img src={u} />; }", "url"],
    ["link.href = scan.system.caption;", "url"],
    ["el.setAttribute('href', u);", "setAttr"],
    ["el.setAttribute('onclick', u);", "setAttr"],
    ["el.setAttribute(name, u);", "setAttr"],
  ].map(([code, messageId]) => ({ code, errors: [{ messageId }] })),
});
