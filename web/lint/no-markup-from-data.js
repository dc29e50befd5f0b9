// Report text must reach the page as text, never as markup or as an address:
// - no dangerouslySetInnerHTML, and no writes to innerHTML/outerHTML, no
//   insertAdjacentHTML, document.write or createContextualFragment;
// - an href or src attribute (or property) takes only a literal, a name
//   imported from another module (page settings, bundled pictures) or a
//   module-level constant, never a value computed from what the page received.
const HTML_SINKS = new Set(["innerHTML", "outerHTML"]);
const HTML_CALLS = new Set(["insertAdjacentHTML", "write", "writeln", "createContextualFragment", "setHTMLUnsafe"]);
const URL_ATTRS = new Set(["href", "src", "srcSet", "xlinkHref", "action", "formAction"]);

function propName(node) {
  if (!node) return undefined;
  if (node.type === "Identifier") return node.name;
  if (node.type === "Literal" && typeof node.value === "string") return node.value;
  return undefined;
}

function trustedName(context, node, ident) {
  for (let s = context.sourceCode.getScope(node); s; s = s.upper) {
    const variable = s.set.get(ident.name);
    if (!variable) continue;
    const moduleScope = s.type === "module" || s.type === "global";
    return variable.defs.some(
      (d) => d.type === "ImportBinding" || (moduleScope && d.type === "Variable" && d.parent.kind === "const"),
    );
  }
  return false;
}

function safeUrlExpression(context, node, expr) {
  if (expr.type === "Literal") return typeof expr.value === "string";
  if (expr.type === "TemplateLiteral") return expr.expressions.length === 0;
  if (expr.type === "Identifier") return trustedName(context, node, expr);
  return false;
}

function safeUrlValue(context, attr) {
  const value = attr.value;
  if (value === null || value.type === "Literal") return true;
  if (value.type !== "JSXExpressionContainer") return false;
  return safeUrlExpression(context, attr, value.expression);
}

export default {
  meta: {
    type: "problem",
    docs: { description: "keep received text out of markup and addresses" },
    schema: [],
    messages: {
      dangerous: "dangerouslySetInnerHTML would parse text as markup; render it as a text child.",
      sink: "Writing {{name}} parses text as markup; set textContent or render a text child.",
      call: "{{name}}() parses text as markup.",
      url: "'{{name}}' must be a literal or an imported constant, not a computed value.",
      setAttr: "setAttribute('{{name}}', …) can carry an address from received data.",
    },
  },
  create(context) {
    return {
      JSXAttribute(node) {
        const name = node.name.type === "JSXIdentifier" ? node.name.name : node.name.name?.name;
        if (name === "dangerouslySetInnerHTML") context.report({ node, messageId: "dangerous" });
        else if (URL_ATTRS.has(name) && !safeUrlValue(context, node)) context.report({ node, messageId: "url", data: { name } });
      },
      Property(node) {
        if (propName(node.key) === "dangerouslySetInnerHTML") context.report({ node, messageId: "dangerous" });
      },
      AssignmentExpression(node) {
        const left = node.left;
        if (left.type === "MemberExpression") {
          const name = left.computed ? propName(left.property) : left.property.name;
          if (HTML_SINKS.has(name)) context.report({ node, messageId: "sink", data: { name } });
          else if (URL_ATTRS.has(name) && !safeUrlExpression(context, node, node.right))
            context.report({ node, messageId: "url", data: { name } });
        }
      },
      CallExpression(node) {
        const callee = node.callee;
        if (callee.type !== "MemberExpression") return;
        const name = callee.computed ? propName(callee.property) : callee.property.name;
        if (HTML_CALLS.has(name)) {
          context.report({ node, messageId: "call", data: { name } });
        } else if (name === "setAttribute") {
          const attr = node.arguments[0];
          const attrName = attr && attr.type === "Literal" ? String(attr.value).toLowerCase() : undefined;
          if (attrName === undefined || ["href", "src", "srcset", "action", "formaction", "xlink:href"].includes(attrName) || attrName.startsWith("on")) {
            context.report({ node, messageId: "setAttr", data: { name: attrName ?? "?" } });
          }
        }
      },
    };
  },
};
