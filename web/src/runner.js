// Runs requests in a worker and keeps the page free: a new request while one
// runs, or the stop button, ends the worker and starts a fresh one with the
// already compiled module.

export class Runner {
  // `handlers`: onCommand(command, request), onAnalysis(analysis, request),
  // onStrips(strips, request), onResult(result, request), onFailure(message),
  // onBusy(bool).
  constructor(module, workerUrl, handlers) {
    this.module = module;
    this.workerUrl = workerUrl;
    this.handlers = handlers;
    this.nextId = 1;
    this.current = null;  // { id, request } while a run is under way
    this.spawn();
  }

  spawn() {
    this.worker = new Worker(this.workerUrl);
    this.worker.postMessage({ module: this.module });
    this.worker.onmessage = ({ data }) => this.receive(data);
  }

  receive(data) {
    if (!this.current || data.id !== this.current.id) return;
    const { request } = this.current;
    if (data.kind === 'command') {
      this.handlers.onCommand(data.command, request);
      return;
    }
    if (data.kind === 'analysis') {
      this.handlers.onAnalysis(data.analysis, request);
      return;
    }
    if (data.kind === 'strips') {
      this.handlers.onStrips?.(data.strips, request);
      return;
    }
    this.current = null;
    this.handlers.onBusy(false);
    if (data.kind === 'failure') this.handlers.onFailure(data.message);
    else this.handlers.onResult(data, request);
  }

  start(request) {
    if (this.current) this.restart();
    this.current = { id: this.nextId++, request };
    this.handlers.onBusy(true);
    this.worker.postMessage({ id: this.current.id, request });
  }

  // Ends the run under way, if any; true when there was one.
  stop() {
    if (!this.current) return false;
    this.restart();
    this.current = null;
    this.handlers.onBusy(false);
    return true;
  }

  restart() {
    this.worker.terminate();
    this.spawn();
  }
}
