import { GITHUB_WEB_ORIGIN } from '../client/config';
import { isRecord } from '../client/recordChecks';
import { RELEASE_CHECK_TEXTS } from './texts';

export const RELEASE_REPOSITORY = 'dovrel-maker/cinavo-releases';
export const RELEASE_DOWNLOAD_PREFIX = `${GITHUB_WEB_ORIGIN}/${RELEASE_REPOSITORY}/releases/download/v`;
export const MAX_LISTED_RELEASES = 20;
const MAX_NOTES_LENGTH = 2000;

export const DESKTOP_PLATFORMS = ['macos', 'windows', 'linux'] as const;
export type DesktopPlatform = (typeof DESKTOP_PLATFORMS)[number];

export interface AppRelease {
  platform: DesktopPlatform;
  version: string;
  downloadUrl: string;
  notes: string;
}

// Each component is a lone 0 or up to six digits without a leading zero; nothing around them.
const VERSION_TEXT = /^(0|[1-9][0-9]{0,5})\.(0|[1-9][0-9]{0,5})\.(0|[1-9][0-9]{0,5})$/;

export function isVersionText(text: string): boolean {
  return VERSION_TEXT.test(text);
}

export function isNewerVersion(candidate: string, current: string): boolean {
  if (!isVersionText(candidate) || !isVersionText(current)) return false;
  const a = candidate.split('.').map(Number);
  const b = current.split('.').map(Number);
  for (let i = 0; i < 3; i += 1) {
    if (a[i] !== b[i]) return (a[i] ?? 0) > (b[i] ?? 0);
  }
  return false;
}

export function installerName(version: string, platform: DesktopPlatform): string {
  const suffix = platform === 'macos' ? 'universal.dmg' : platform === 'linux' ? 'amd64.deb' : 'x64.exe';
  return `Cinavo_${version}_${suffix}`;
}

export function releaseDownloadUrl(version: string, platform: DesktopPlatform): string {
  return `${RELEASE_DOWNLOAD_PREFIX}${version}/${installerName(version, platform)}`;
}

export function isDownloadUrl(url: string, platform: DesktopPlatform): boolean {
  if (!url.startsWith(RELEASE_DOWNLOAD_PREFIX)) return false;
  const pieces = url.slice(RELEASE_DOWNLOAD_PREFIX.length).split('/');
  if (pieces.length !== 2) return false;
  const [version = '', file] = pieces;
  return isVersionText(version) && file === installerName(version, platform);
}

// Counted in characters rather than UTF-16 units, so a cut never splits one in two.
function firstCharacters(text: string, limit: number): string {
  let cut = '';
  let count = 0;
  for (const character of text) {
    if (count === limit) break;
    cut += character;
    count += 1;
  }
  return cut;
}

function qualifyingRelease(release: unknown, platform: DesktopPlatform): AppRelease | null {
  if (!isRecord(release) || release.draft !== false || release.prerelease !== false) return null;
  const tag = release.tag_name;
  if (typeof tag !== 'string' || !tag.startsWith('v')) return null;
  const version = tag.slice(1);
  if (!isVersionText(version) || !Array.isArray(release.assets)) return null;
  const name = installerName(version, platform);
  const asset: unknown = release.assets.find((entry: unknown) => isRecord(entry) && entry.name === name);
  if (!isRecord(asset) || asset.state !== 'uploaded') return null;
  if (typeof asset.size !== 'number' || !(asset.size > 0)) return null;
  // The one address that passes isDownloadUrl for this version and platform.
  const expected = releaseDownloadUrl(version, platform);
  if (asset.browser_download_url !== expected) return null;
  const notes = typeof release.body === 'string' ? firstCharacters(release.body, MAX_NOTES_LENGTH) : '';
  return { platform, version, downloadUrl: expected, notes };
}

export function isReleaseListing(list: unknown): list is unknown[] {
  return Array.isArray(list) && list.length <= MAX_LISTED_RELEASES;
}

// The newest release that carries an uploaded installer for this platform at its expected address;
// of two with the same version the earlier in the listing wins.
export function parseGitHubReleases(list: unknown, platform: DesktopPlatform): AppRelease | null {
  if (!isReleaseListing(list)) throw new Error(RELEASE_CHECK_TEXTS.invalidListing);
  let best: AppRelease | null = null;
  for (const entry of list) {
    const release = qualifyingRelease(entry, platform);
    if (release && (best === null || isNewerVersion(release.version, best.version))) best = release;
  }
  return best;
}
