import { findHostBridge } from '../client/hostBridge';
import { DESKTOP_PLATFORMS, type DesktopPlatform } from './releases';

export interface DesktopRuntime {
  platform: DesktopPlatform;
  version: string;
}

function isDesktopPlatform(value: unknown): value is DesktopPlatform {
  return DESKTOP_PLATFORMS.some((platform) => platform === value);
}

// Null outside the host or on a platform the update channel does not serve; a rejected host
// call rejects this too.
export async function getDesktopRuntime(): Promise<DesktopRuntime | null> {
  const bridge = findHostBridge();
  if (!bridge) return null;
  const platform = await bridge.invoke('desktop_platform');
  if (!isDesktopPlatform(platform)) return null;
  const version = await bridge.invoke('app.version');
  return { platform, version: String(version) };
}

export async function openAppDownload(url: string): Promise<void> {
  const bridge = findHostBridge();
  if (!bridge) throw new Error('the installer hand-off needs the desktop host');
  await bridge.invoke('open_app_download', { url });
}
