import { lazy, Suspense, type ComponentType, type ReactNode } from 'react';
import { Screen } from './Screen';
import { LoadingState } from './StatusStates';

// A chunk fetched at most once at a time and remembered once it has arrived; a failed fetch is
// forgotten, so the next call tries again.
export interface ChunkLoader<Module> {
  (): Promise<Module>;
  readonly loaded: Module | undefined;
}

export function chunkLoader<Module>(load: () => Promise<Module>): ChunkLoader<Module> {
  let pending: Promise<Module> | null = null;
  let loaded: Module | undefined;
  const loader = () => {
    pending ??= load().then(
      (module) => {
        loaded = module;
        return module;
      },
      (error: unknown) => {
        pending = null;
        throw error;
      },
    );
    return pending;
  };
  return Object.defineProperty(loader, 'loaded', { get: () => loaded }) as ChunkLoader<Module>;
}

// A screen in its own chunk, fetched on its first visit (or ahead of it through its loader), so
// the start page loads only the shell and the first tab. `name` is the module's export.
export function lazyScreen<Module, Name extends keyof Module>(
  load: ChunkLoader<Module> | (() => Promise<Module>),
  name: Name & (Module[Name] extends ComponentType ? unknown : never),
): ComponentType {
  const loader = 'loaded' in load ? load : chunkLoader(load);
  const Pending = lazy(async () => ({ default: (await loader())[name] as ComponentType }));
  // A chunk that has already arrived is drawn at once: suspending on it, even for a moment, would
  // keep the loading state up for React's minimum fallback time (300 ms).
  return function LazyScreen() {
    const module = loader.loaded;
    if (module == null) return <Pending />;
    const Loaded = module[name] as ComponentType;
    return <Loaded />;
  };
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
