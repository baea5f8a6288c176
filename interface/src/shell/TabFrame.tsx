import { Layer } from './Layer';
import { ScreenSuspense } from './lazyScreen';
import { usesSideBar } from './layoutRules';
import { RouteParamsProvider } from './navigator';
import type { TabEntry } from './navigatorState';
import type { ScreenRegistry } from './screenRegistry';
import { TabBar } from './TabBar';
import { colors, isTvApp } from './theme';
import { useWindowWidth } from './windowSize';

interface TabFrameProps {
  tab: TabEntry;
  keptTabs: readonly TabEntry[];
  screens: ScreenRegistry;
}

export function TabFrame({ tab, keptTabs, screens }: TabFrameProps) {
  const wide = usesSideBar(useWindowWidth(), isTvApp);
  return (
    // The side bar comes first, so it stands at the right edge of the right-to-left page.
    <div style={{ display: 'flex', flexDirection: wide ? 'row' : 'column', width: '100%', height: '100%' }}>
      {wide ? <TabBar wide activeRoute={tab.route} /> : null}
      <div style={{ position: 'relative', flex: 1, minWidth: 0, minHeight: 0, background: colors.background }}>
        {keptTabs.map((entry) => {
          const TabScreen = screens[entry.route];
          // The hidden category route is one screen per key: another key is another screen.
          const key = entry.route === 'category' ? `category:${entry.params.key ?? ''}` : entry.route;
          return (
            <Layer key={key} visible={entry.route === tab.route}>
              <RouteParamsProvider params={entry.params}>
                <ScreenSuspense>
                  <TabScreen />
                </ScreenSuspense>
              </RouteParamsProvider>
            </Layer>
          );
        })}
      </div>
      {wide ? null : <TabBar wide={false} activeRoute={tab.route} />}
    </div>
  );
}
