import { createContext, useContext, useEffect, useMemo, useReducer, type ReactNode } from 'react';
import { currentPath, initialNavigatorState, navigatorReducer, type NavigatorState } from './navigatorState';
import { matchLocation, type RouteName, type RouteParams } from './routes';

export interface NavigationActions {
  push(route: RouteName, params?: RouteParams): void;
  replace(route: RouteName, params?: RouteParams): void;
  back(): void;
}

export interface Navigation extends NavigationActions {
  currentPath: string;
}

// The actions never change, so links and cards that only navigate are not redrawn on every move.
const ActionsContext = createContext<NavigationActions | null>(null);
const StateContext = createContext<NavigatorState | null>(null);
const RouteParamsContext = createContext<RouteParams>({});
const ReopenedContext = createContext(false);

function startState(): NavigatorState {
  return initialNavigatorState(matchLocation(window.location.pathname, window.location.search));
}

export function NavigatorProvider({ children }: { children: ReactNode }) {
  const [state, dispatch] = useReducer(navigatorReducer, undefined, startState);
  const path = currentPath(state);

  // The address bar follows the visible screen, so a reload reopens it; the navigator keeps its
  // own back rules, so entries are replaced rather than added.
  useEffect(() => {
    const shown = `${window.location.pathname}${window.location.search}`;
    if (shown !== path) window.history.replaceState(null, '', path);
  }, [path]);

  const actions = useMemo<NavigationActions>(
    () => ({
      push: (route, params) => dispatch({ type: 'push', route, params }),
      replace: (route, params) => dispatch({ type: 'replace', route, params }),
      back: () => dispatch({ type: 'back' }),
    }),
    [],
  );
  return (
    <ActionsContext.Provider value={actions}>
      <StateContext.Provider value={state}>{children}</StateContext.Provider>
    </ActionsContext.Provider>
  );
}

export function useNavigationActions(): NavigationActions {
  const actions = useContext(ActionsContext);
  if (!actions) throw new Error('navigation needs a NavigatorProvider above it');
  return actions;
}

export function useNavigatorState(): NavigatorState {
  const state = useContext(StateContext);
  if (!state) throw new Error('navigation needs a NavigatorProvider above it');
  return state;
}

export function useNavigation(): Navigation {
  const actions = useNavigationActions();
  const path = currentPath(useNavigatorState());
  return useMemo(() => ({ ...actions, currentPath: path }), [actions, path]);
}

export function RouteParamsProvider({
  params,
  reopened = false,
  children,
}: {
  params: RouteParams;
  reopened?: boolean;
  children: ReactNode;
}) {
  return (
    <RouteParamsContext.Provider value={params}>
      <ReopenedContext.Provider value={reopened}>{children}</ReopenedContext.Provider>
    </RouteParamsContext.Provider>
  );
}

export function useRouteParams(): RouteParams {
  return useContext(RouteParamsContext);
}

// Whether this screen is the one the document opened at (see StackEntry.reopened).
export function useReopenedScreen(): boolean {
  return useContext(ReopenedContext);
}
