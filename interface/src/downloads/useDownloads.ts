import { useSyncExternalStore } from 'react';
import { getDownloads, subscribeToDownloads, type DownloadItem } from './downloadManager';

// The download list, live: every progress step, status change and removal redraws the caller.
export function useDownloads(): readonly DownloadItem[] {
  return useSyncExternalStore(subscribeToDownloads, getDownloads);
}
