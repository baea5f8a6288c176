import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { useEffect, useRef } from 'react';
import { useAccessPolicyPoller } from './accessPolicyPoller';
import { AlertDialog } from './AlertDialog';
import { loadTypefaces } from './fonts';
import { NavigatorProvider } from './navigator';
import type { ScreenRegistry } from './screenRegistry';
import { ScreenStack } from './ScreenStack';
import type { StartupParts } from './startupParts';
import { colors } from './theme';

interface RootLayoutProps {
  queryClient: QueryClient;
  screens: ScreenRegistry;
  parts: StartupParts;
}

function AccessPolicyPoller({ getAccessPolicy }: { getAccessPolicy: StartupParts['getAccessPolicy'] }) {
  useAccessPolicyPoller(getAccessPolicy);
  return null;
}

// The notice stays mounted on every path, so its state and checks outlive the players it hides on.
function UpdateStripSlot({ Notice }: { Notice: StartupParts['AppUpdateNotice'] }) {
  return (
    <div data-slot="update-strip" style={{ width: '100%', flexShrink: 0 }}>
      <Notice />
    </div>
  );
}

function StartOnce({ parts }: { parts: StartupParts }) {
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    // The faces too are fetched only after the first draw, so their fetching and decoding stay out
    // of its way; until they arrive, text shows in the default face.
    loadTypefaces();
    // Screens draw meanwhile and update when the session or the queue changes.
    void parts.bootstrapSession();
    void parts.hydrateDownloads();
  }, [parts]);
  return null;
}

export function RootLayout({ queryClient, screens, parts }: RootLayoutProps) {
  return (
    <QueryClientProvider client={queryClient}>
      <NavigatorProvider>
        <div
          style={{
            display: 'flex',
            flexDirection: 'column',
            width: '100%',
            height: '100%',
            background: colors.background,
            color: colors.text,
          }}
        >
          <AccessPolicyPoller getAccessPolicy={parts.getAccessPolicy} />
          <UpdateStripSlot Notice={parts.AppUpdateNotice} />
          <ScreenStack screens={screens} />
        </div>
        <AlertDialog />
        <StartOnce parts={parts} />
      </NavigatorProvider>
    </QueryClientProvider>
  );
}
