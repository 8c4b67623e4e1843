// The few WASI functions the module imports: its standard output and standard
// error arrive through fd_write, an internal error ends it through proc_exit.
// Everything else the C library might ask for is refused.

const ERRNO_BADF = 8;
const ERRNO_SPIPE = 70;

// Thrown by proc_exit to leave the module with an exit status.
export class ProcessExit extends Error {
  constructor(status) {
    super(`exit ${status}`);
    this.status = status;
  }
}

// `write(fd, bytes)` receives every chunk written to fd 1 or 2, as a view of
// the module's memory that holds only during the call.
export function wasiImports(getMemory, write) {
  return {
    wasi_snapshot_preview1: {
      fd_write(fd, iovs, iovsLength, writtenOut) {
        if (fd !== 1 && fd !== 2) return ERRNO_BADF;
        const memory = getMemory();
        const view = new DataView(memory.buffer);
        let written = 0;
        for (let i = 0; i < iovsLength; i++) {
          const base = view.getUint32(iovs + 8 * i, true);
          const length = view.getUint32(iovs + 8 * i + 4, true);
          write(fd, new Uint8Array(memory.buffer, base, length));
          written += length;
        }
        view.setUint32(writtenOut, written, true);
        return 0;
      },
      fd_seek: () => ERRNO_SPIPE,
      fd_close: () => 0,
      proc_exit(status) {
        throw new ProcessExit(status);
      },
    },
  };
}
