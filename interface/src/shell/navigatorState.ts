import {
  buildPath,
  isTabFrameRoute,
  type Location,
  type RouteName,
  type RouteParams,
  type StackRoute,
  type TabFrameRoute,
} from './routes';

export interface StackEntry {
  key: string;
  route: StackRoute;
  params: RouteParams;
}

export interface TabEntry {
  route: TabFrameRoute;
  params: RouteParams;
}

export interface NavigatorState {
  tab: TabEntry;
  // Tab frame routes shown at least once, with the parameters they were last shown with; their
  // screens stay mounted.
  keptTabs: readonly TabEntry[];
  // Screens above the tab frame, bottom first.
  stack: readonly StackEntry[];
  nextKey: number;
}

export type NavigatorAction =
  | { type: 'push'; route: RouteName; params?: RouteParams }
  | { type: 'replace'; route: RouteName; params?: RouteParams }
  | { type: 'back' };

const HOME: TabEntry = { route: 'index', params: {} };

function showTab(state: NavigatorState, tab: TabEntry): NavigatorState {
  const kept = state.keptTabs.some((entry) => entry.route === tab.route);
  const keptTabs = kept
    ? state.keptTabs.map((entry) => (entry.route === tab.route ? tab : entry))
    : [...state.keptTabs, tab];
  return { ...state, tab, keptTabs, stack: [] };
}

function pushScreen(state: NavigatorState, route: StackRoute, params: RouteParams): NavigatorState {
  const entry: StackEntry = { key: `screen-${state.nextKey}`, route, params };
  return { ...state, stack: [...state.stack, entry], nextKey: state.nextKey + 1 };
}

export function initialNavigatorState(location: Location | null): NavigatorState {
  const start: NavigatorState = { tab: HOME, keptTabs: [HOME], stack: [], nextKey: 1 };
  if (!location) return start;
  if (isTabFrameRoute(location.route)) return showTab(start, { route: location.route, params: location.params });
  return pushScreen(start, location.route, location.params);
}

export function navigatorReducer(state: NavigatorState, action: NavigatorAction): NavigatorState {
  switch (action.type) {
    case 'push': {
      const params = action.params ?? {};
      if (isTabFrameRoute(action.route)) return showTab(state, { route: action.route, params });
      return pushScreen(state, action.route, params);
    }
    case 'replace': {
      const params = action.params ?? {};
      if (isTabFrameRoute(action.route)) return showTab(state, { route: action.route, params });
      if (state.stack.length === 0) return pushScreen(state, action.route, params);
      return pushScreen({ ...state, stack: state.stack.slice(0, -1) }, action.route, params);
    }
    case 'back': {
      if (state.stack.length > 0) return { ...state, stack: state.stack.slice(0, -1) };
      // The tab frame remembers only Home and the current route.
      if (state.tab.route !== 'index') return showTab(state, HOME);
      return state;
    }
  }
}

export function currentLocation(state: NavigatorState): Location {
  const top = state.stack[state.stack.length - 1];
  return top ? { route: top.route, params: top.params } : state.tab;
}

export function currentPath(state: NavigatorState): string {
  const { route, params } = currentLocation(state);
  return buildPath(route, params);
}
