import { Layer } from './Layer';
import { usesSideBar } from './layoutRules';
import { RouteParamsProvider } from './navigator';
import type { TabEntry } from './navigatorState';
import type { TabFrameRoute } from './routes';
import type { ScreenRegistry } from './screenRegistry';
import { TabBar } from './TabBar';
import { colors, isTvApp } from './theme';
import { useWindowWidth } from './windowSize';

interface TabFrameProps {
  tab: TabEntry;
  visitedTabs: readonly TabFrameRoute[];
  screens: ScreenRegistry;
}

export function TabFrame({ tab, visitedTabs, screens }: TabFrameProps) {
  const wide = usesSideBar(useWindowWidth(), isTvApp);
  return (
    <div style={{ display: 'flex', flexDirection: wide ? 'row-reverse' : 'column', width: '100%', height: '100%' }}>
      {wide ? <TabBar wide activeRoute={tab.route} /> : null}
      <div style={{ position: 'relative', flex: 1, minWidth: 0, minHeight: 0, background: colors.background }}>
        {visitedTabs.map((route) => {
          const TabScreen = screens[route];
          const visible = route === tab.route;
          // The hidden category route lives while it is shown; another key is another screen.
          if (route === 'category') {
            return visible ? (
              <Layer key={`category:${tab.params.key ?? ''}`} visible>
                <RouteParamsProvider params={tab.params}>
                  <TabScreen />
                </RouteParamsProvider>
              </Layer>
            ) : null;
          }
          return (
            <Layer key={route} visible={visible}>
              <TabScreen />
            </Layer>
          );
        })}
      </div>
      {wide ? null : <TabBar wide={false} activeRoute={tab.route} />}
    </div>
  );
}
