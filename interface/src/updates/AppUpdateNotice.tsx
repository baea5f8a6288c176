import { lazy, Suspense } from 'react';

// The strip's body loads after the first draw, so the entry bundle carries only this shell. A body
// that fails to load leaves the window without the strip rather than without everything.
const UpdateStrip = lazy(() => import('./UpdateStrip').catch(() => ({ default: () => null })));

export function AppUpdateNotice() {
  return (
    <Suspense fallback={null}>
      <UpdateStrip />
    </Suspense>
  );
}
