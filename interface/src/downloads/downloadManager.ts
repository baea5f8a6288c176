import { getAccessPolicy } from '../client/accessPolicy';
import { isOnApiOrigin } from '../client/apiOrigin';
import { getTitle } from '../client/catalog';
import { persistentStore, STORAGE_KEYS } from '../client/persistentStore';
import { getExternalPlaybackUrl } from '../client/playback';
import { getCurrentSubscription } from '../client/subscription';
import { shownTitle, type MediaFile, type Title } from '../client/titles';
import { tokenStore } from '../client/tokenStore';
import { isArchiveFile } from '../playback/playbackOptions';
import { useAuthStore } from '../shell/authStore';
import {
  absoluteDownloadAddress,
  buildDownloadFilename,
  getDownloadChoices,
  type DownloadChoice,
} from './downloadChoices';
import { findFileService, type FileService, type FinishedFile, type TransferProgress } from './fileService';
import { DOWNLOAD_TEXTS } from './texts';

export type DownloadStatus = 'downloading' | 'paused' | 'completed' | 'error';

export interface DownloadItem {
  id: string;
  slug: string;
  title: string;
  originalTitle: string | null;
  posterUrl: string | null;
  type: Title['type'];
  season?: number;
  episode?: number;
  quality: string;
  audioLabel: string;
  fileId: string;
  localUri: string;
  fileName: string;
  bytesWritten: number;
  totalBytes: number | null;
  status: DownloadStatus;
  error: string | null;
  createdAt: string;
  completedAt: string | null;
  resumeData?: string;
}

export interface DownloadRequest {
  title: Title;
  choice: DownloadChoice;
  season?: number;
  episode?: number;
}

export const SAVE_DELAY_MS = 1_000;

interface DownloadAddress {
  url: string;
  headers: Record<string, string>;
}

// A transfer the file service runs or holds paused; the object's identity tells a current run
// from one that was replaced or removed meanwhile.
interface Transfer {
  state: 'active' | 'paused';
  resumeToken?: string;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

const STATUSES: readonly unknown[] = ['downloading', 'paused', 'completed', 'error'] satisfies DownloadStatus[];

const textOf = (value: unknown): string => (typeof value === 'string' ? value : '');
const textOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);
const countOf = (value: unknown): number | null =>
  typeof value === 'number' && Number.isSafeInteger(value) && value >= 0 ? value : null;

// A stored item as the screens can draw it: a field that a damaged store or another version left
// of the wrong type gets that field's empty value. A transfer cannot outlive the program, so one
// that was running when it stopped is a failure now, and so is a status this program does not
// know: either way the user can resume or remove it.
function readStoredItem(
  entry: Record<string, unknown> & Pick<DownloadItem, 'id' | 'localUri' | 'fileId'>,
): DownloadItem {
  const known = STATUSES.includes(entry.status) && entry.status !== 'downloading';
  const season = countOf(entry.season);
  const episode = countOf(entry.episode);
  const totalBytes = countOf(entry.totalBytes);
  const resumeData = textOrNull(entry.resumeData);
  return {
    id: entry.id,
    slug: textOf(entry.slug),
    title: textOf(entry.title),
    originalTitle: textOrNull(entry.originalTitle),
    posterUrl: textOrNull(entry.posterUrl),
    type: entry.type === 'series' ? 'series' : 'movie',
    ...(season !== null ? { season } : {}),
    ...(episode !== null ? { episode } : {}),
    quality: textOf(entry.quality),
    audioLabel: textOf(entry.audioLabel),
    fileId: entry.fileId,
    localUri: entry.localUri,
    fileName: textOf(entry.fileName),
    bytesWritten: countOf(entry.bytesWritten) ?? 0,
    totalBytes: totalBytes !== null && totalBytes > 0 ? totalBytes : null,
    status: known ? (entry.status as DownloadStatus) : 'error',
    error: known ? textOrNull(entry.error) : DOWNLOAD_TEXTS.interrupted,
    createdAt: textOf(entry.createdAt),
    completedAt: textOrNull(entry.completedAt),
    ...(resumeData !== null ? { resumeData } : {}),
  };
}

export function readStoredDownloads(stored: string | null): DownloadItem[] {
  let parsed: unknown;
  try {
    parsed = stored === null ? [] : JSON.parse(stored);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed
    .filter(
      (entry): entry is Record<string, unknown> & Pick<DownloadItem, 'id' | 'localUri' | 'fileId'> =>
        isObject(entry) &&
        typeof entry.id === 'string' &&
        typeof entry.localUri === 'string' &&
        typeof entry.fileId === 'string',
    )
    .map(readStoredItem);
}

function messageOf(failure: unknown): string | null {
  return failure instanceof Error && failure.message !== '' ? failure.message : null;
}

// Its own rule, not the watch rule: free access needs no sign-in, and only an admin skips the
// subscription. Resolves with the token to send, if any.
async function checkDownloadRight(): Promise<string | null> {
  const [policy, token] = await Promise.all([getAccessPolicy(), tokenStore.get()]);
  if (policy.isFreeAccessEnabled) return token;
  if (!token) throw new Error(DOWNLOAD_TEXTS.needsSignIn);
  if (useAuthStore.getState().user?.role === 'admin') return token;
  const subscription = await getCurrentSubscription();
  if (!subscription.isActive) throw new Error(DOWNLOAD_TEXTS.needsSubscription);
  return token;
}

// The file service gets the address as this parser read it, so the origin judged here is the one
// its own parser reaches (a backslash or user info reads differently elsewhere).
function transferAddress(address: string): string {
  const absolute = absoluteDownloadAddress(address);
  return URL.canParse(absolute) ? new URL(absolute).href : absolute;
}

// Archive files are fetched from a fresh time-limited address that carries its own right.
async function resolveDownloadAddress(file: MediaFile): Promise<DownloadAddress> {
  const token = await checkDownloadRight();
  if (isArchiveFile(file)) {
    const external = await getExternalPlaybackUrl(file.id);
    return { url: transferAddress(external.url), headers: {} };
  }
  // The token is the service's; an address the service names on another origin gets none.
  const url = transferAddress(file.downloadUrl);
  return { url, headers: token && isOnApiOrigin(url) ? { Authorization: `Bearer ${token}` } : {} };
}

// Only a whole number of bytes is a size the file service can hold a transfer to.
function expectedSizeOf(file: MediaFile): { expectedSize?: number } {
  const size = file.sizeBytes;
  return size !== null && Number.isSafeInteger(size) && size > 0 ? { expectedSize: size } : {};
}

export function createDownloadManager(findService: () => FileService | null) {
  let items: readonly DownloadItem[] = [];
  let loaded = false;
  let loading: Promise<void> | null = null;
  const subscribers = new Set<() => void>();
  const transfers = new Map<string, Transfer>();
  const starting = new Map<string, Promise<DownloadItem>>();
  let pendingSave: ReturnType<typeof setTimeout> | null = null;

  const requireService = (): FileService => {
    const service = findService();
    if (!service) throw new Error(DOWNLOAD_TEXTS.noFileService);
    return service;
  };

  const write = () => {
    persistentStore.setItem(STORAGE_KEYS.downloads, JSON.stringify(items)).catch(() => undefined);
  };

  const change = (next: readonly DownloadItem[], save: 'immediate' | 'deferred') => {
    items = next;
    for (const notify of subscribers) notify();
    if (save === 'immediate') {
      if (pendingSave !== null) clearTimeout(pendingSave);
      pendingSave = null;
      write();
    } else if (pendingSave === null) {
      pendingSave = setTimeout(() => {
        pendingSave = null;
        write();
      }, SAVE_DELAY_MS);
    }
  };

  const findDownload = (id: string): DownloadItem | undefined => items.find((item) => item.id === id);

  const replaceItem = (id: string, next: (item: DownloadItem) => DownloadItem, save: 'immediate' | 'deferred') => {
    if (!findDownload(id)) return;
    change(
      items.map((item) => (item.id === id ? next(item) : item)),
      save,
    );
  };

  const hydrateDownloads = (): Promise<void> => {
    if (loaded) return Promise.resolve();
    loading ??= persistentStore
      .getItem(STORAGE_KEYS.downloads)
      .catch(() => null)
      .then((stored) => {
        items = readStoredDownloads(stored);
        loaded = true;
        loading = null;
        for (const notify of subscribers) notify();
      });
    return loading;
  };

  const progressOf =
    (id: string, transfer: Transfer) =>
    ({ written, total, resumeToken }: TransferProgress) => {
      if (transfers.get(id) !== transfer || transfer.state !== 'active') return;
      if (findDownload(id)?.status !== 'downloading') return;
      replaceItem(
        id,
        (item) => ({
          ...item,
          bytesWritten: written,
          totalBytes: total !== null && total > 0 ? total : null,
          // Kept while running too (not only on pause), so a program that was killed mid-transfer
          // resumes from what reached the disk instead of starting over.
          ...(resumeToken !== null ? { resumeData: resumeToken } : {}),
        }),
        'deferred',
      );
    };

  const runTransfer = (id: string, transfer: Transfer, running: Promise<FinishedFile | null>) => {
    running.then(
      (file) => {
        // Null means paused; the pause records that.
        if (file === null || transfers.get(id) !== transfer) return;
        transfers.delete(id);
        replaceItem(
          id,
          ({ resumeData: _dropped, ...item }) => ({
            ...item,
            status: 'completed',
            localUri: file.uri,
            bytesWritten: file.size,
            totalBytes: file.size,
            completedAt: new Date().toISOString(),
            error: null,
          }),
          'immediate',
        );
      },
      (failure: unknown) => {
        if (transfers.get(id) !== transfer) return;
        transfers.delete(id);
        replaceItem(
          id,
          (item) => ({ ...item, status: 'error', error: messageOf(failure) ?? DOWNLOAD_TEXTS.transferFailed }),
          'immediate',
        );
      },
    );
  };

  const removeDownload = async (id: string): Promise<void> => {
    const item = findDownload(id);
    if (!item) return;
    const transfer = transfers.get(id);
    transfers.delete(id);
    change(
      items.filter((entry) => entry.id !== id),
      'immediate',
    );
    const service = findService();
    if (!service) return;
    // The transfer must have stopped writing before its file goes; one that ended meanwhile
    // refuses, which changes nothing.
    if (transfer?.state === 'active') await service.cancelTransfer(id).catch(() => undefined);
    if (transfer?.state === 'paused') await service.releaseTransfer(id).catch(() => undefined);
    await service.deleteFile(item.fileName);
  };

  const startDownload = async ({ title, choice, season, episode }: DownloadRequest): Promise<DownloadItem> => {
    await hydrateDownloads();
    const id = choice.file.id;
    const existing = findDownload(id);
    if (existing && existing.status !== 'error') return existing;
    const address = await resolveDownloadAddress(choice.file);
    const service = requireService();
    await service.downloadsDirectory();
    const fileName = buildDownloadFilename(title.slug, choice, season, episode);
    if (findDownload(id)) await removeDownload(id);
    const localUri = await service.address(fileName);
    const item: DownloadItem = {
      id,
      slug: title.slug,
      title: shownTitle(title),
      originalTitle: title.originalTitle,
      posterUrl: title.posterUrl,
      type: title.type,
      ...(season !== undefined && episode !== undefined ? { season, episode } : {}),
      quality: choice.quality,
      audioLabel: choice.audioLabel,
      fileId: id,
      localUri,
      fileName,
      bytesWritten: 0,
      totalBytes: choice.file.sizeBytes,
      status: 'downloading',
      error: null,
      createdAt: new Date().toISOString(),
      completedAt: null,
    };
    const transfer: Transfer = { state: 'active' };
    transfers.set(id, transfer);
    change([item, ...items], 'immediate');
    runTransfer(
      id,
      transfer,
      service.startTransfer(
        { id, name: fileName, ...address, ...expectedSizeOf(choice.file) },
        progressOf(id, transfer),
      ),
    );
    return item;
  };

  // Two presses for one file while its start is still checking share that start.
  const enqueueDownload = (request: DownloadRequest): Promise<DownloadItem> => {
    const id = request.choice.file.id;
    const running = starting.get(id);
    if (running) return running;
    const started = startDownload(request).finally(() => starting.delete(id));
    starting.set(id, started);
    return started;
  };

  const pauseDownload = async (id: string): Promise<void> => {
    const transfer = transfers.get(id);
    if (transfer?.state !== 'active') return;
    const service = requireService();
    let resumeToken: string;
    try {
      resumeToken = await service.pauseTransfer(id);
    } catch (failure) {
      // A transfer that finished or was removed while the pause was on its way has nothing to pause.
      if (transfers.get(id) !== transfer) return;
      throw failure;
    }
    if (transfers.get(id) !== transfer) return;
    transfer.state = 'paused';
    transfer.resumeToken = resumeToken;
    replaceItem(id, (item) => ({ ...item, status: 'paused', resumeData: resumeToken, error: null }), 'immediate');
  };

  const resumeDownload = async (id: string): Promise<void> => {
    await hydrateDownloads();
    const item = findDownload(id);
    if (!item) throw new Error(DOWNLOAD_TEXTS.itemMissing);
    if (transfers.get(id)?.state === 'active') return;
    const title = await getTitle(item.slug);
    const choice = getDownloadChoices(title, item.season, item.episode).find((entry) => entry.file.id === item.fileId);
    if (!choice) throw new Error(DOWNLOAD_TEXTS.fileNoLongerOffered);
    const address = await resolveDownloadAddress(choice.file);
    const service = requireService();
    const current = findDownload(id);
    const remembered = transfers.get(id);
    if (!current) throw new Error(DOWNLOAD_TEXTS.itemMissing);
    if (remembered?.state === 'active') return;
    const resumeToken = remembered?.state === 'paused' ? remembered.resumeToken : current.resumeData;
    if (remembered && resumeToken !== undefined) await service.releaseTransfer(id).catch(() => undefined);
    const transfer: Transfer = { state: 'active' };
    transfers.set(id, transfer);
    replaceItem(id, (entry) => ({ ...entry, status: 'downloading', error: null }), 'immediate');
    const request = { id, name: current.fileName, ...address, ...expectedSizeOf(choice.file) };
    const onProgress = progressOf(id, transfer);
    runTransfer(
      id,
      transfer,
      resumeToken !== undefined
        ? service.resumeTransfer(request, resumeToken, onProgress)
        : service.startTransfer(request, onProgress),
    );
  };

  // The picked folder is remembered only; downloads always go to the service's own folder.
  const chooseDownloadDirectory = async (): Promise<string | null> => {
    const directory = await requireService().chooseDirectory();
    if (directory !== null) await persistentStore.setItem(STORAGE_KEYS.downloadDirectory, JSON.stringify(directory));
    return directory;
  };

  return {
    hydrateDownloads,
    findDownload,
    enqueueDownload,
    pauseDownload,
    resumeDownload,
    removeDownload,
    chooseDownloadDirectory,
    getDownloads: (): readonly DownloadItem[] => items,
    subscribeToDownloads(notify: () => void): () => void {
      subscribers.add(notify);
      return () => subscribers.delete(notify);
    },
  };
}

export type DownloadManager = ReturnType<typeof createDownloadManager>;

const manager = createDownloadManager(findFileService);

export const {
  hydrateDownloads,
  findDownload,
  enqueueDownload,
  pauseDownload,
  resumeDownload,
  removeDownload,
  chooseDownloadDirectory,
  getDownloads,
  subscribeToDownloads,
} = manager;
