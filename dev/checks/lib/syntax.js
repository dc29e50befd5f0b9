'use strict';
// Fails on every parse error (ERROR or MISSING node) of the PowerShell grammar.
const { walk, at } = require('./powershell');

function check({ tree }) {
  const problems = [];
  walk(tree.rootNode, (n) => {
    if (n.isMissing) {
      problems.push({ ...at(n), message: `missing ${n.type}` });
      return false;
    }
    if (n.type === 'ERROR') {
      const text = n.text.length > 40 ? `${n.text.slice(0, 40)}...` : n.text;
      problems.push({ ...at(n), message: `syntax error near ${JSON.stringify(text)}` });
      return false;
    }
    return n.hasError;
  });
  return problems;
}

module.exports = { name: 'syntax', check };
