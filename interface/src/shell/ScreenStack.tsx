import { Layer } from './Layer';
import { ScreenSuspense } from './lazyScreen';
import { RouteParamsProvider, useNavigatorState } from './navigator';
import type { ScreenRegistry } from './screenRegistry';
import { TabFrame } from './TabFrame';
import { colors } from './theme';

// The tab frame at the bottom, every pushed screen above it; only the top one is shown, the
// ones beneath stay alive. Desktop windows apply stack changes at once, without animation.
export function ScreenStack({ screens }: { screens: ScreenRegistry }) {
  const { tab, keptTabs, stack } = useNavigatorState();
  return (
    <div style={{ position: 'relative', flex: 1, minHeight: 0 }}>
      <Layer visible={stack.length === 0}>
        <TabFrame tab={tab} keptTabs={keptTabs} screens={screens} />
      </Layer>
      {stack.map((entry, index) => {
        const StackScreen = screens[entry.route];
        return (
          <Layer key={entry.key} visible={index === stack.length - 1} style={{ background: colors.background }}>
            <RouteParamsProvider params={entry.params} reopened={entry.reopened}>
              <ScreenSuspense>
                <StackScreen />
              </ScreenSuspense>
            </RouteParamsProvider>
          </Layer>
        );
      })}
    </div>
  );
}
