import { ApiError } from '../client/apiError';
import { GITHUB_API_ORIGIN } from '../client/config';
import { transportFetch } from '../client/transport';
import {
  isReleaseListing,
  parseGitHubReleases,
  RELEASE_REPOSITORY,
  type AppRelease,
  type DesktopPlatform,
} from './releases';
import { RELEASE_CHECK_TEXTS } from './texts';

export const RELEASE_LISTING_URL = `${GITHUB_API_ORIGIN}/repos/${RELEASE_REPOSITORY}/releases?per_page=20`;
const RELEASE_CHECK_TIMEOUT_MS = 12_000;

export const updateKeys = {
  runtime: () => ['desktop-runtime'] as const,
  release: (platform: DesktopPlatform) => ['app-release', platform] as const,
};

// The last accepted listing and its entity tag, for as long as the page lives, so that an unchanged
// listing costs GitHub a 304 and no rate-limit quota.
let remembered: { listing: unknown[]; entityTag: string | null } | null = null;

export async function githubReleasesRequest(): Promise<unknown[]> {
  const controller = new AbortController();
  let expired = false;
  const timer = setTimeout(() => {
    expired = true;
    controller.abort();
  }, RELEASE_CHECK_TIMEOUT_MS);
  try {
    const headers = new Headers({
      Accept: 'application/vnd.github+json',
      'X-GitHub-Api-Version': '2026-03-10',
      'User-Agent': 'Cinavo-Desktop',
    });
    if (remembered?.entityTag) headers.set('If-None-Match', remembered.entityTag);
    const response = await transportFetch(RELEASE_LISTING_URL, {
      headers,
      redirect: 'error',
      signal: controller.signal,
    });
    if (response.status === 304 && remembered) return remembered.listing;
    if (response.status < 200 || response.status > 299) {
      void response.body?.cancel().catch(() => undefined);
      throw new ApiError(RELEASE_CHECK_TEXTS.checkFailed, { kind: 'server', status: response.status });
    }
    const listing: unknown = JSON.parse(await response.text());
    if (!isReleaseListing(listing)) throw new ApiError(RELEASE_CHECK_TEXTS.invalidListing, { kind: 'unknown' });
    remembered = { listing, entityTag: response.headers.get('ETag') };
    return listing;
  } catch (error) {
    if (error instanceof ApiError) throw error;
    if (expired) throw new ApiError(RELEASE_CHECK_TEXTS.timeout, { kind: 'timeout' });
    throw new ApiError(RELEASE_CHECK_TEXTS.network, { kind: 'network' });
  } finally {
    clearTimeout(timer);
  }
}

export async function getLatestAppRelease(platform: DesktopPlatform): Promise<AppRelease | null> {
  return parseGitHubReleases(await githubReleasesRequest(), platform);
}

const UNRETRIED_STATUSES = new Set([403, 404, 429]);

// One retry, except for answers that a second ask within a second cannot change (refused,
// missing, rate-limited).
export function shouldRetryReleaseCheck(failureCount: number, error: unknown): boolean {
  if (error instanceof ApiError && error.status !== undefined && UNRETRIED_STATUSES.has(error.status)) return false;
  return failureCount < 1;
}
