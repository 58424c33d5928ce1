// Shows the board the simulator pushes over its WebSocket. The server sends
// a sign of life every few seconds; a page that hears nothing for longer
// says that what it shows is not current, hides the fares and reconnects
// until the simulator is back.
"use strict";
(function () {
  const params = new URLSearchParams(location.search);
  const token = params.get("token") || "";
  if (params.get("transparent") === "1") document.body.classList.add("transparent");
  const pageSeconds = Math.max(1, Number(params.get("page_seconds")) || 5);
  const el = (id) => document.getElementById(id);
  let board = null, farePage = 0, english = false, switchTimer = null, seq = 0;

  // What the page knows of its connection: "connecting" (no board yet),
  // "live", "lost" (the board shown is not current) or "refused" (the
  // address's token is no longer taken).
  let connection = "connecting", ws = null, heardAt = 0, beatMs = 2000, retryMs = 1000, retryTimer = null;
  const statusTexts = {
    connecting: ["接続しています…", "Connecting…"],
    lost: ["接続が切れています。この表示は最新ではありません", "Connection lost: not up to date. Reconnecting…"],
    refused: ["このアドレスは使えなくなりました。新しいアドレスを開いてください",
              "This address is no longer valid: open the new one."],
  };
  function setConnection(state) {
    connection = state;
    document.body.dataset.connection = state;
    document.body.classList.toggle("stale", state !== "live");
    const [ja, en] = statusTexts[state] || ["", ""];
    el("status-ja").textContent = ja;
    el("status-en").textContent = en;
  }

  // Type is never set smaller than this many pixels, to stay readable.
  const smallestPx = 16;
  // Shrinks a line's type until the text fits its width, down to `min` of
  // its size; beyond that the text wraps onto more lines, and shrinks on
  // until it fits the height of `box` (no cut text, no ellipsis).
  function fit(e, min, box) {
    e.style.fontSize = "";
    e.classList.remove("wrap");
    if (!e.textContent || !e.clientWidth) return;
    const base = parseFloat(getComputedStyle(e).fontSize);
    const floor = Math.min(1, smallestPx / base);
    const overWidth = () => e.scrollWidth > e.clientWidth + 1;
    if (!overWidth()) return;
    let scale = Math.max(min, floor, e.clientWidth / e.scrollWidth);
    e.style.fontSize = base * scale + "px";
    if (!overWidth()) return;
    e.classList.add("wrap");
    const overHeight = () => overWidth() || (box && box.scrollHeight > box.clientHeight + 1);
    while (overHeight() && scale * 0.9 >= floor) {
      scale *= 0.9;
      e.style.fontSize = base * scale + "px";
    }
  }
  // The fares of a page in one size: the widest of all the route's fares
  // fits its cell.
  function fitFares() {
    const box = el("fares");
    box.style.removeProperty("--vscale");
    const cells = [...box.querySelectorAll(".fare")];
    if (!board || !cells.length) return;
    const longest = Math.max(1, ...board.fares.map(([, v]) => v.length));
    let scale = 1;
    for (const c of cells) {
      const t = c.firstChild, v = c.lastChild;
      if (!v.textContent) continue;
      const style = getComputedStyle(c);
      const room = c.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) -
                   parseFloat(style.columnGap) - t.offsetWidth;
      const need = (v.offsetWidth / v.textContent.length) * longest;
      if (need > room) scale = Math.min(scale, room / need);
    }
    const base = parseFloat(getComputedStyle(cells[0].lastChild).fontSize);
    if (scale < 1) box.style.setProperty("--vscale", Math.max(Math.min(1, smallestPx / base), scale).toFixed(3));
  }
  // The stop name last: the others set the room it has.
  function fitAll() {
    if (!board) return;
    fit(el("headsign"), 0.5, null);
    for (const li of el("next").children) fit(li, 0.6, null);
    fitFares();
    fit(el("stop"), 0.45, el("main"));
  }

  function perPage() {
    const portrait = innerHeight > innerWidth;
    const cols = portrait ? 4 : 6;
    document.documentElement.style.setProperty("--cols", cols);
    return cols * (portrait ? 3 : 2);
  }
  function showName() {
    const stop = el("stop");
    const useEnglish = english && board.english && !board.cleared;
    stop.textContent = useEnglish ? board.english : board.stop;
    stop.classList.toggle("english", !!useEnglish);
    el("tsugiwa").classList.toggle("off", !board.tsugiwa || !board.stop || useEnglish);
    fit(stop, 0.45, el("main"));
  }
  function showFares() {
    const all = board.fares, n = perPage();
    const pages = Math.max(1, Math.ceil(all.length / n));
    if (farePage >= pages) farePage = 0;
    const box = el("fares");
    box.replaceChildren(...all.slice(farePage * n, farePage * n + n).map(([t, v]) => {
      const d = document.createElement("div");
      d.className = "fare";
      d.dataset.ticket = t;
      d.innerHTML = '<span class="t"></span><span class="v"></span>';
      d.firstChild.textContent = t;
      d.lastChild.textContent = v;
      return d;
    }));
    el("farepage").textContent = pages > 1 ? (farePage + 1) + " / " + pages : "";
    fitFares();
  }
  function render(previous) {
    document.body.classList.toggle("cleared", board.cleared || !board.routeSet);
    el("route").textContent = board.route;
    el("headsign").textContent = board.headsign ? board.headsign + "行" : "";
    el("lamp").classList.toggle("on", board.lamp);
    el("next").replaceChildren(...board.next.map((s) => {
      const li = document.createElement("li");
      li.textContent = s;
      return li;
    }));
    // Another route starts on the first page of its fares.
    if (!previous || previous.route !== board.route || previous.fares.length !== board.fares.length) farePage = 0;
    clearInterval(switchTimer);
    english = false;
    if (board.english) switchTimer = setInterval(() => { english = !english; showName(); }, board.switchMs);
    showName();
    showFares();
    fitAll();
    document.body.dataset.seq = ++seq;
    // When the new board was painted, for measuring how fast updates arrive.
    requestAnimationFrame(() => setTimeout(() => { document.body.dataset.paintedAt = Date.now(); }, 0));
  }
  function tick() {
    const d = new Date();
    el("clock").textContent = String(d.getHours()).padStart(2, "0") + ":" + String(d.getMinutes()).padStart(2, "0");
  }
  setInterval(() => { if (board) { farePage++; showFares(); } }, pageSeconds * 1000);
  addEventListener("resize", () => { if (board) { showFares(); fitAll(); } });
  // The page's own font arrives after the first board: measure again.
  if (document.fonts) {
    document.fonts.ready.then(fitAll);
    document.fonts.addEventListener("loadingdone", fitAll);
  }
  setInterval(tick, 1000);
  tick();

  function scheduleConnect() {
    clearTimeout(retryTimer);
    retryTimer = setTimeout(connect, retryMs);
    retryMs = Math.min(5000, retryMs * 2);
  }
  // After a failed attempt: a server that answers 403 no longer takes this
  // address's token; any other answer, or none, is a connection to retry.
  function checkRefused() {
    fetch(location.pathname + location.search, { method: "HEAD", cache: "no-store" })
      .then((r) => { if (r.status === 403) setConnection("refused"); })
      .catch(() => {});
  }
  function connect() {
    clearTimeout(retryTimer);
    if (ws) {
      ws.onclose = ws.onmessage = ws.onopen = null;
      ws.close();
    }
    const socket = new WebSocket((location.protocol === "https:" ? "wss://" : "ws://") + location.host +
                                 "/live?token=" + encodeURIComponent(token));
    ws = socket;
    let opened = false;
    socket.onopen = () => { opened = true; };
    // An attempt that neither opens nor fails (a server out of reach) is
    // given up, so that the next one starts.
    setTimeout(() => { if (!opened && ws === socket) socket.close(); }, 10000);
    socket.onmessage = (e) => {
      const message = JSON.parse(e.data);
      heardAt = performance.now();
      retryMs = 1000;
      if (message.beat) {
        beatMs = message.beat;
      } else {
        const previous = board;
        board = message;
        render(previous);
      }
      if (board && connection !== "live") setConnection("live");
    };
    socket.onclose = () => {
      if (ws !== socket) return;
      ws = null;
      if (connection !== "refused") setConnection(board ? "lost" : "connecting");
      if (!opened) checkRefused();
      scheduleConnect();
    };
  }
  // Silence longer than a few signs of life: the connection is as good as
  // gone (a device off the network, a simulator that hangs), even when the
  // browser has not noticed.
  function watch() {
    if (connection !== "live" || performance.now() - heardAt <= Math.max(4000, 2.5 * beatMs)) return;
    setConnection("lost");
    connect();
  }
  setInterval(watch, 500);
  document.addEventListener("visibilitychange", watch);
  // Back to this page from the browser's history: its connection was closed.
  addEventListener("pageshow", (e) => { if (e.persisted) { setConnection(board ? "lost" : "connecting"); connect(); } });
  setConnection("connecting");
  connect();
})();
