import { findHostBridge, hostFailure, type HostBridge } from '../client/hostBridge';
import { DOWNLOAD_TEXTS } from './texts';

// The device's file service as the download manager sees it. Files are named, never pathed: every
// name lives in the one downloads folder that the service owns.
export interface TransferRequest {
  id: string;
  url: string;
  name: string;
  headers: Record<string, string>;
  // The size the catalogue lists: the service stops an answer that declares no length there.
  expectedSize?: number;
}

export interface FinishedFile {
  uri: string;
  size: number;
}

export interface TransferProgress {
  written: number;
  total: number | null;
  resumeToken: string | null;
}

export type ProgressCallback = (progress: TransferProgress) => void;

export interface FileService {
  downloadsDirectory(): Promise<string>;
  exists(name: string): Promise<boolean>;
  size(name: string): Promise<number | null>;
  deleteFile(name: string): Promise<void>;
  address(name: string): Promise<string>;
  // Null when the user cancelled the picker.
  chooseDirectory(): Promise<string | null>;
  // Both finish with the file, or with null when the transfer was paused; they reject on failure or cancel.
  startTransfer(request: TransferRequest, onProgress: ProgressCallback): Promise<FinishedFile | null>;
  resumeTransfer(
    request: TransferRequest,
    resumeToken: string,
    onProgress: ProgressCallback,
  ): Promise<FinishedFile | null>;
  // Resolves once the transfer has stopped, with the token that resumes it.
  pauseTransfer(id: string): Promise<string>;
  cancelTransfer(id: string): Promise<void>;
  releaseTransfer(id: string): Promise<void>;
}

interface ProgressPayload {
  id?: unknown;
  written?: unknown;
  total?: unknown;
  resumeToken?: unknown;
}

function readProgress(payload: unknown): { id: string; progress: TransferProgress } | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const { id, written, total, resumeToken } = payload as ProgressPayload;
  if (typeof id !== 'string' || typeof written !== 'number') return null;
  return {
    id,
    progress: {
      written,
      total: typeof total === 'number' ? total : null,
      resumeToken: typeof resumeToken === 'string' ? resumeToken : null,
    },
  };
}

function readFinished(result: unknown): FinishedFile | null {
  if (typeof result !== 'object' || result === null) return null;
  const { uri, size } = result as { uri?: unknown; size?: unknown };
  return typeof uri === 'string' && typeof size === 'number' ? { uri, size } : null;
}

function readDirectory(result: unknown): string | null {
  if (typeof result !== 'object' || result === null) return null;
  const { uri } = result as { uri?: unknown };
  return typeof uri === 'string' ? uri : null;
}

function createHostFileService(bridge: HostBridge): FileService {
  const call = (
    name: string,
    args: Record<string, unknown> = {},
    fallback: string = DOWNLOAD_TEXTS.fileServiceFailed,
  ) =>
    bridge.invoke(name, args).catch((rejection: unknown) => {
      throw hostFailure(rejection, fallback);
    });

  // One host subscription serves every transfer; callbacks are routed by transfer id.
  const callbacks = new Map<string, ProgressCallback>();
  let listening: Promise<unknown> | null = null;
  const listen = (): Promise<unknown> => {
    listening ??= (
      bridge.listen?.('transfer-progress', ({ payload }) => {
        const read = readProgress(payload);
        if (read) callbacks.get(read.id)?.(read.progress);
      }) ?? Promise.resolve()
    ).catch((rejection: unknown) => {
      listening = null;
      throw hostFailure(rejection, DOWNLOAD_TEXTS.fileServiceFailed);
    });
    return listening;
  };

  const run = async (
    operation: string,
    args: Record<string, unknown>,
    id: string,
    onProgress: ProgressCallback,
  ): Promise<FinishedFile | null> => {
    await listen();
    callbacks.set(id, onProgress);
    try {
      return readFinished(await call(operation, args, DOWNLOAD_TEXTS.transferFailed));
    } finally {
      if (callbacks.get(id) === onProgress) callbacks.delete(id);
    }
  };

  return {
    async downloadsDirectory() {
      const uri = readDirectory(await call('files.downloads_directory'));
      if (uri === null) throw new Error(DOWNLOAD_TEXTS.fileServiceFailed);
      return uri;
    },
    async exists(name) {
      return (await call('files.exists', { name })) === true;
    },
    async size(name) {
      const size = await call('files.size', { name });
      return typeof size === 'number' ? size : null;
    },
    async deleteFile(name) {
      await call('files.delete', { name });
    },
    async address(name) {
      const address = await call('files.address', { name });
      if (typeof address !== 'string') throw new Error(DOWNLOAD_TEXTS.fileServiceFailed);
      return address;
    },
    async chooseDirectory() {
      return readDirectory(await call('files.choose_directory'));
    },
    startTransfer(request, onProgress) {
      return run('transfers.start', { ...request }, request.id, onProgress);
    },
    resumeTransfer(request, resumeToken, onProgress) {
      return run('transfers.resume', { ...request, resumeToken }, request.id, onProgress);
    },
    async pauseTransfer(id) {
      const result = await call('transfers.pause', { id });
      const token = (result as { resumeToken?: unknown } | null)?.resumeToken;
      if (typeof token !== 'string') throw new Error(DOWNLOAD_TEXTS.fileServiceFailed);
      return token;
    },
    async cancelTransfer(id) {
      await call('transfers.cancel', { id });
    },
    async releaseTransfer(id) {
      await call('transfers.release', { id });
    },
  };
}

let hostService: FileService | null = null;

// The file service exists only inside the desktop host.
export function findFileService(): FileService | null {
  const bridge = findHostBridge();
  if (!bridge) return null;
  hostService ??= createHostFileService(bridge);
  return hostService;
}
