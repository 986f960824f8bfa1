// The start's first questions to the core, sent while the page's own script
// is still on its way. The page takes each answer in place of asking the same
// question again (src/api/transport.ts); one it asks differently goes out anew.
// The newest batches: as many as a window's height of history rows, 60 px each.
window.firstAsks = [
  ["queue_snapshot", { newest: Math.max(1, Math.ceil(window.innerHeight / 60)) }],
  ["load_settings", {}],
  ["engine_state", {}],
  ["selftest_request", {}],
].map(function (ask) {
  var body = JSON.stringify(ask[1]);
  var answer = fetch("ipc/" + ask[0], {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: body,
  });
  // Left untaken, a failure is nobody's concern.
  answer.catch(function () {});
  return { command: ask[0], body: body, answer: answer };
});
