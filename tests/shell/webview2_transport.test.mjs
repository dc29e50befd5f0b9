// The WebView2 transport of the bridge, run in a fresh script realm with a stand-in of the
// webview's `chrome.webview`: it carries calls and answers, and page code that wraps what it uses
// after injection never sees a message text (which holds the bridge's key).
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import vm from "node:vm";

const transport = execFileSync(process.env.VELMAR_TRANSPORT_SCRIPT, { encoding: "utf8" });
const secret = '{"key":"0123456789abcdef","id":1}';

// A realm whose `chrome.webview` serializes posted messages with the realm's own JSON
// algorithm (taken before any page code, and honouring toJSON, as a browser's serializer does)
// and answers each call with `answer(text)` as the host would: its answer is JSON text made
// outside the page, parsed into the message event's data.
function realm(answer) {
  const context = vm.createContext({
    setTimeout,
    hostAnswer: (text) => answer(text),
    answerJson: (seq, reply) => JSON.stringify({ seq, ...reply }),
  });
  vm.runInContext(
    `var window = globalThis;
     const stringify = JSON.stringify, parse = JSON.parse, listeners = [];
     window.hostSaw = [];
     window.deliver = (data) => { for (const listener of listeners) listener({ data }); };
     window.chrome = { webview: {
       addEventListener(type, listener) { if (type === "message") listeners.push(listener); },
       postMessage(message) {
         const json = stringify(message);
         hostSaw.push(json);
         const call = parse(json);
         const reply = hostAnswer(call.text);
         if (reply !== undefined) setTimeout(() => deliver(parse(answerJson(call.seq, reply))), 0);
       },
     } };`,
    context,
  );
  context.send = vm.runInContext(transport, context);
  return context;
}

test("calls reach the host and each answer settles its own call", async () => {
  const page = realm((text) => (text === "fail" ? { ok: false, text: "refused" } : { ok: true, text: "answer to " + text }));
  const [a, b] = await Promise.all([page.send("one"), page.send("two")]);
  assert.equal(a, "answer to one");
  assert.equal(b, "answer to two");
  await assert.rejects(page.send("fail"), (e) => e === "refused");
  assert.deepEqual(
    Array.from(page.hostSaw, (json) => JSON.parse(json)),
    [{ seq: 1, text: "one" }, { seq: 2, text: "two" }, { seq: 3, text: "fail" }],
  );
});

test("answers for no waiting call change nothing", async () => {
  const page = realm(() => undefined);
  const pending = page.send("quiet");
  for (const data of [{ seq: 7, ok: true, text: "x" }, { seq: "1", ok: true, text: "x" }, null, 1]) {
    page.deliver(data);
  }
  const settled = await Promise.race([pending.then(() => "settled"), new Promise((r) => setTimeout(() => r("waiting"), 50))]);
  assert.equal(settled, "waiting");
});

test("page code that wraps what the transport uses never sees a message", async () => {
  const page = realm(() => ({ ok: true, text: "done" }));
  vm.runInContext(
    `window.seen = [];
     const note = (v) => { try { seen.push(typeof v === "string" ? v : Object.values(v).join(",")); } catch { seen.push(String(v)); } };
     const webview = window.chrome.webview;
     const post = webview.postMessage;
     webview.postMessage = function (m) { note(m); return post.call(this, m); };
     Object.getPrototypeOf(webview).postMessage = function (m) { note(m); return post.call(this, m); };
     Object.prototype.toJSON = function () { note(this); return this; };
     const apply = Reflect.apply;
     Reflect.apply = function (f, self, a) { note(a); return apply(f, self, a); };
     const RealPromise = Promise;
     window.Promise = class extends RealPromise { constructor(run) { note("promise"); super(run); } };
     const set = Map.prototype.set;
     Map.prototype.set = function (k, v) { note(v); return set.call(this, k, v); };
     Object.freeze = (o) => { note(o); return o; };`,
    page,
  );
  assert.equal(await page.send(secret), "done");
  vm.runInContext("delete Object.prototype.toJSON", page);
  assert.deepEqual(Array.from(page.seen), []);
  assert.ok(page.hostSaw.some((json) => json.includes("0123456789abcdef")));
});
