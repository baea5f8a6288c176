import { findHostBridge } from '../client/hostBridge';

// The desktop host's window, for the watch screen's full-screen button. Outside the host there is
// no window to ask: it reads as not in full screen and changes nothing.
export function insideHost(): boolean {
  return findHostBridge() !== null;
}

export async function readHostFullScreen(): Promise<boolean> {
  const bridge = findHostBridge();
  if (!bridge) return false;
  return (await bridge.invoke('window.is_fullscreen')) === true;
}

export async function setHostFullScreen(fullscreen: boolean): Promise<void> {
  await findHostBridge()?.invoke('window.set_fullscreen', { fullscreen });
}

// The host sends the notification once the new size is laid out, so a read made from it is current.
// The returned function ends the subscription, also when it is called before the host confirmed it.
export function listenHostResize(callback: () => void): () => void {
  const bridge = findHostBridge();
  if (!bridge?.listen) return () => undefined;
  let ended = false;
  let unlisten: (() => Promise<void>) | null = null;
  bridge
    .listen('window-resized', () => {
      if (!ended) callback();
    })
    .then(
      (stop) => {
        unlisten = stop;
        if (ended) void stop().catch(() => undefined);
      },
      () => undefined,
    );
  return () => {
    ended = true;
    void unlisten?.().catch(() => undefined);
  };
}
