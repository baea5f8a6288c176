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
  // False for the screen a reload reopened: nothing the user saw lies beneath it.
  opened: boolean;
  // True only for the screen the document opened at, the one a reload (or the host, after its
  // page crashed or hung) brings back; a screen put in its place is a new one.
  reopened: boolean;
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

function pushScreen(
  state: NavigatorState,
  route: StackRoute,
  params: RouteParams,
  opened = true,
  reopened = false,
): NavigatorState {
  const entry: StackEntry = { key: `screen-${state.nextKey}`, route, params, opened, reopened };
  return { ...state, stack: [...state.stack, entry], nextKey: state.nextKey + 1 };
}

export function initialNavigatorState(location: Location | null): NavigatorState {
  const start: NavigatorState = { tab: HOME, keptTabs: [HOME], stack: [], nextKey: 1 };
  if (!location) return start;
  if (isTabFrameRoute(location.route)) return showTab(start, { route: location.route, params: location.params });
  return pushScreen(start, location.route, location.params, false, true);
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
      const replaced = state.stack[state.stack.length - 1];
      if (!replaced) return pushScreen(state, action.route, params);
      // The new screen stands where the old one stood, over the same screens.
      return pushScreen({ ...state, stack: state.stack.slice(0, -1) }, action.route, params, replaced.opened);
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

// Whether going back from the top screen returns to something the user saw before it.
export function hasPreviousScreen(state: NavigatorState): boolean {
  const top = state.stack[state.stack.length - 1];
  return top ? state.stack.length > 1 || top.opened : state.tab.route !== 'index';
}

export function currentPath(state: NavigatorState): string {
  const { route, params } = currentLocation(state);
  return buildPath(route, params);
}
