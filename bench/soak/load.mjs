// Keeps every core busy, as a user's other programs can: one spinning process per core, each
// ended by `timeout` after at most `seconds` even if the soak itself dies, and by PID when the
// soak is done with them.
import { spawn } from 'node:child_process';
import { availableParallelism } from 'node:os';

export function startLoad(seconds) {
  const children = [];
  for (let i = 0; i < availableParallelism(); i++) {
    children.push(
      spawn('timeout', [String(Math.ceil(seconds)), process.execPath, '-e', 'for (;;) {}'], { stdio: 'ignore' }),
    );
  }
  return {
    count: children.length,
    async stop() {
      await Promise.all(
        children.map(
          (child) =>
            new Promise((resolve) => {
              if (child.exitCode !== null || child.signalCode !== null) return resolve();
              child.once('exit', resolve);
              // `timeout` passes the signal on to the spinning process.
              child.kill('SIGTERM');
            }),
        ),
      );
    },
  };
}
