// The desktop host's bridge object; its presence is the only sign that we run inside the host.
export interface HostBridge {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    __CINAVO_HOST__?: HostBridge;
  }
}

export function findHostBridge(): HostBridge | null {
  if (typeof window === 'undefined') return null;
  const bridge = window.__CINAVO_HOST__;
  return bridge && typeof bridge.invoke === 'function' ? bridge : null;
}
