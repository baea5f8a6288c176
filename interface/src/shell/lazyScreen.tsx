import { lazy, Suspense, type ComponentType, type ReactNode } from 'react';
import { Screen } from './Screen';
import { LoadingState } from './StatusStates';

// A screen in its own chunk, fetched on its first visit, so the start page loads only the shell
// and the first tab. `name` is the module's export.
export function lazyScreen<Module, Name extends keyof Module>(
  load: () => Promise<Module>,
  name: Name & (Module[Name] extends ComponentType ? unknown : never),
): ComponentType {
  return lazy(async () => ({ default: (await load())[name] as ComponentType }));
}

// One boundary per layer: while a screen's chunk arrives, only its own layer shows the loading
// state, and the screens beneath it stay as they are.
export function ScreenSuspense({ children }: { children: ReactNode }) {
  return (
    <Suspense
      fallback={
        <Screen>
          <LoadingState />
        </Screen>
      }
    >
      {children}
    </Suspense>
  );
}
