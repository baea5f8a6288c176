import { ApiError } from './apiError';
import { API_BASE_URL } from './config';
import { encodedSegment } from './pathSegments';
import { asRecord } from './recordChecks';
import { TRANSPORT_TEXTS } from './texts';
import { apiRequest, apiTextRequest } from './transport';

export const EXTERNAL_URL_FRESH_MS = 18_000_000;
export const SUBTITLE_FRESH_MS = 300_000;

export const playbackKeys = {
  externalUrl: (userId: string | undefined, fileId: string) => ['external-playback-url', userId, fileId] as const,
  subtitle: (id: string, offsetMs: number) => ['playback-subtitle', id, offsetMs] as const,
};

export interface ExternalPlaybackUrl {
  url: string;
  // Carried as the service sends it; the address is reused for the cache's lifetime regardless.
  expiresAt: string;
}

export async function getExternalPlaybackUrl(fileId: string): Promise<ExternalPlaybackUrl> {
  const { data } = await apiRequest(`playback/external-files/${encodedSegment(fileId)}`, { authenticated: true });
  const record = asRecord(data);
  return {
    url: typeof record.url === 'string' ? record.url : '',
    expiresAt: typeof record.expires_at === 'string' ? record.expires_at : '',
  };
}

// The service shifts the cues; the offset is always sent, zero included.
export async function getPlaybackSubtitle(url: string, offsetMs: number): Promise<string> {
  let target: URL;
  try {
    target = new URL(url, `${API_BASE_URL}/`);
  } catch {
    throw new ApiError(TRANSPORT_TEXTS.subtitleAddress, { kind: 'validation' });
  }
  target.searchParams.set('offset', String(offsetMs));
  return apiTextRequest(target.href, { authenticated: true });
}
