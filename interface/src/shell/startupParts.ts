import type { ComponentType } from 'react';

// Entry points of the areas the root layout starts. Each is an empty operation until its
// area is built; the root takes them as one object so that those areas plug in here.
export interface StartupParts {
  bootstrapSession: () => Promise<void> | void;
  hydrateDownloads: () => Promise<void> | void;
  getAccessPolicy: () => Promise<unknown>;
  AppUpdateNotice: ComponentType;
}

export const EMPTY_STARTUP_PARTS: StartupParts = {
  bootstrapSession: () => undefined,
  hydrateDownloads: () => undefined,
  getAccessPolicy: async () => null,
  AppUpdateNotice: () => null,
};
