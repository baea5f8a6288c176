import type { FileService, FinishedFile, ProgressCallback, TransferRequest } from '../fileService';

interface RunningTransfer {
  request: TransferRequest;
  onProgress: ProgressCallback;
  resolve: (file: FinishedFile | null) => void;
  reject: (failure: Error) => void;
}

export interface FakeFileService extends FileService {
  // Bytes on disk per file name.
  files: Map<string, number>;
  // Every transfer started or resumed, in order, with the token a resume was given.
  runs: { request: TransferRequest; resumeToken: string | null }[];
  write(id: string, written: number, total: number | null): void;
  finish(id: string): void;
  fail(id: string, message: string): void;
  isRunning(id: string): boolean;
}

// A device file service in memory, driven step by step by the test; tokens name the bytes on disk.
export function createFakeFileService(): FakeFileService {
  const files = new Map<string, number>();
  const running = new Map<string, RunningTransfer>();
  const runs: FakeFileService['runs'] = [];
  const tokenFor = (name: string) => `token:${name}:${String(files.get(name) ?? 0)}`;
  const addressOf = (name: string) => `cinavo://localhost/__downloads/${name}`;

  const track = (request: TransferRequest, onProgress: ProgressCallback, resumeToken: string | null) => {
    runs.push({ request, resumeToken });
    return new Promise<FinishedFile | null>((resolve, reject) => {
      running.set(request.id, { request, onProgress, resolve, reject });
    });
  };

  const take = (id: string): RunningTransfer => {
    const transfer = running.get(id);
    if (!transfer) throw new Error(`no transfer ${id}`);
    running.delete(id);
    return transfer;
  };

  return {
    files,
    runs,
    async downloadsDirectory() {
      return 'file:///home/user/Documents/Cinavo';
    },
    async exists(name) {
      return files.has(name);
    },
    async size(name) {
      return files.get(name) ?? null;
    },
    async deleteFile(name) {
      files.delete(name);
    },
    async address(name) {
      return addressOf(name);
    },
    async chooseDirectory() {
      return 'file:///home/user/Videos';
    },
    startTransfer(request, onProgress) {
      files.set(request.name, 0);
      return track(request, onProgress, null);
    },
    resumeTransfer(request, resumeToken, onProgress) {
      return track(request, onProgress, resumeToken);
    },
    async pauseTransfer(id) {
      const transfer = take(id);
      transfer.resolve(null);
      return tokenFor(transfer.request.name);
    },
    async cancelTransfer(id) {
      take(id).reject(new Error('لغو شد'));
    },
    async releaseTransfer() {},
    write(id, written, total) {
      const transfer = running.get(id);
      if (!transfer) throw new Error(`no transfer ${id}`);
      files.set(transfer.request.name, written);
      transfer.onProgress({ written, total, resumeToken: tokenFor(transfer.request.name) });
    },
    finish(id) {
      const { request, resolve } = take(id);
      resolve({ uri: addressOf(request.name), size: files.get(request.name) ?? 0 });
    },
    fail(id, message) {
      take(id).reject(new Error(message));
    },
    isRunning(id) {
      return running.has(id);
    },
  };
}
