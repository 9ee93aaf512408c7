// What the benches read from a Chromium trace of the page.

// CPU time (microseconds) of the renderer's main thread in the trace: its
// top-level tasks, and within them style and layout, and paint. CPU time,
// not wall time, so that other work on the machine counts for less. The
// page's renderer is the main thread with the most task time.
export function mainThreadCpu(events) {
  const mains = new Set(events
    .filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain')
    .map((e) => `${e.pid}:${e.tid}`));
  const totals = new Map();
  for (const e of events) {
    const thread = `${e.pid}:${e.tid}`;
    if (e.ph !== 'X' || !mains.has(thread) || typeof e.tdur !== 'number') continue;
    const t = totals.get(thread) ?? { tasks: 0, layout: 0, paint: 0 };
    if (e.name === 'ThreadControllerImpl::RunTask' || e.name === 'RunTask') t.tasks += e.tdur;
    else if (e.name === 'Layout' || e.name === 'UpdateLayoutTree') t.layout += e.tdur;
    else if (e.name === 'Paint' || e.name === 'PrePaint') t.paint += e.tdur;
    totals.set(thread, t);
  }
  return [...totals.values()].sort((a, b) => b.tasks - a.tasks)[0] ?? { tasks: NaN, layout: NaN, paint: NaN };
}
