// Shows the board the simulator pushes over its WebSocket; reconnects when
// the simulator goes away and comes back.
"use strict";
(function () {
  const params = new URLSearchParams(location.search);
  const token = params.get("token") || "";
  if (params.get("transparent") === "1") document.body.classList.add("transparent");
  const pageSeconds = Math.max(1, Number(params.get("page_seconds")) || 5);
  const el = (id) => document.getElementById(id);
  let board = null, farePage = 0, english = false, switchTimer = null, seq = 0;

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
  }
  function render() {
    document.body.classList.toggle("cleared", board.cleared || !board.routeSet);
    el("route").textContent = board.route;
    el("headsign").textContent = board.headsign ? board.headsign + "行" : "";
    el("lamp").classList.toggle("on", board.lamp);
    el("next").replaceChildren(...board.next.map((s) => {
      const li = document.createElement("li");
      li.textContent = s;
      return li;
    }));
    clearInterval(switchTimer);
    english = false;
    if (board.english) switchTimer = setInterval(() => { english = !english; showName(); }, board.switchMs);
    showName();
    showFares();
    document.body.dataset.seq = ++seq;
    // When the new board was painted, for measuring how fast updates arrive.
    requestAnimationFrame(() => setTimeout(() => { document.body.dataset.paintedAt = Date.now(); }, 0));
  }
  function tick() {
    const d = new Date();
    el("clock").textContent = String(d.getHours()).padStart(2, "0") + ":" + String(d.getMinutes()).padStart(2, "0");
  }
  setInterval(() => { if (board) { farePage++; showFares(); } }, pageSeconds * 1000);
  addEventListener("resize", () => { if (board) showFares(); });
  setInterval(tick, 1000);
  tick();
  function connect() {
    const ws = new WebSocket((location.protocol === "https:" ? "wss://" : "ws://") + location.host +
                             "/live?token=" + encodeURIComponent(token));
    ws.onmessage = (e) => {
      board = JSON.parse(e.data);
      board.received = performance.now();
      render();
    };
    ws.onclose = () => setTimeout(connect, 1000);
  }
  connect();
})();
