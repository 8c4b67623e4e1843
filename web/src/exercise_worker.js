// The worker that checks programs against the open exercise, apart from the
// runs: a check of many tests blocks only this worker, and a newer program
// ends it (see runner.js).
import { check } from './exercise_engine.js';

let module = null;

self.onmessage = ({ data }) => {
  if (data.module) {
    module = data.module;
    return;
  }
  const { id, request } = data;
  try {
    self.postMessage({ id, kind: 'result', report: check(module, request.bundle, request.program, request.revealed, request.student) });
  } catch (error) {
    self.postMessage({ id, kind: 'failure', message: String(error.message ?? error) });
  }
};
