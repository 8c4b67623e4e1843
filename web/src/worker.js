// The worker that owns the WebAssembly module: the page sends it requests, it
// answers each with how the command line reads and the analysis first (quick,
// for the switches and the editor), the colour strips when asked, and then
// the run. A long run blocks only this worker; the page stops it by
// terminating the worker.
import { analysisBuffers, analyze, describe, run, stripValues } from './engine.js';
import { SHOWN_BYTES } from './output.js';

let module = null;

self.onmessage = ({ data }) => {
  if (data.module) {
    module = data.module;
    return;
  }
  const { id, request } = data;
  try {
    self.postMessage({ id, kind: 'command', command: describe(module, request) });
    const analysis = analyze(module, request);
    self.postMessage({ id, kind: 'analysis', analysis }, analysisBuffers(analysis));
    if (request.strips) {
      const strips = stripValues(module, request);
      self.postMessage({ id, kind: 'strips', strips }, strips ? [strips.values.buffer] : []);
    }
    const started = performance.now();
    // The page shows the head of standard error (a program's errors it lists
    // itself): a program of a million errors hands over no more than that.
    const result = run(module, { ...request, errorBytes: SHOWN_BYTES });
    result.milliseconds = performance.now() - started;
    self.postMessage({ id, kind: 'result', ...result },
                     [result.stdout.buffer, result.stderr.buffer]);
  } catch (error) {
    // Not even a fresh instance could be made (the browser refused the memory).
    self.postMessage({ id, kind: 'failure', message: String(error.message ?? error) });
  }
};
