import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { getAccessPolicy } from './client/accessPolicy';
import { SCREENS } from './screens/registry';
import { useAuthStore } from './shell/authStore';
import { createQueryClient } from './shell/queryClient';
import { RootLayout } from './shell/RootLayout';
import { EMPTY_STARTUP_PARTS, type StartupParts } from './shell/startupParts';
import { applyThemeVariables } from './shell/theme';
import { AppUpdateNotice } from './updates/AppUpdateNotice';

applyThemeVariables(document.documentElement);
const queryClient = createQueryClient();

const parts: StartupParts = {
  ...EMPTY_STARTUP_PARTS,
  bootstrapSession: () => useAuthStore.getState().bootstrap(),
  // The download list is read at start, but its code stays out of the entry bundle.
  hydrateDownloads: () => import('./downloads/downloadManager').then((downloads) => downloads.hydrateDownloads()),
  getAccessPolicy,
  AppUpdateNotice,
};

const root = document.getElementById('root');
if (!root) throw new Error('the start page has no #root element');
createRoot(root).render(
  <StrictMode>
    <RootLayout queryClient={queryClient} screens={SCREENS} parts={parts} />
  </StrictMode>,
);
