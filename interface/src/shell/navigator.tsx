import { createContext, useCallback, useContext, useEffect, useMemo, useReducer, type ReactNode } from 'react';
import { currentPath, initialNavigatorState, navigatorReducer, type NavigatorState } from './navigatorState';
import { matchLocation, type RouteName, type RouteParams } from './routes';

export interface Navigation {
  push(route: RouteName, params?: RouteParams): void;
  replace(route: RouteName, params?: RouteParams): void;
  back(): void;
  currentPath: string;
}

interface NavigatorContextValue extends Navigation {
  state: NavigatorState;
}

const NavigatorContext = createContext<NavigatorContextValue | null>(null);
const RouteParamsContext = createContext<RouteParams>({});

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

  const push = useCallback((route: RouteName, params?: RouteParams) => dispatch({ type: 'push', route, params }), []);
  const replace = useCallback(
    (route: RouteName, params?: RouteParams) => dispatch({ type: 'replace', route, params }),
    [],
  );
  const back = useCallback(() => dispatch({ type: 'back' }), []);
  const value = useMemo(() => ({ state, push, replace, back, currentPath: path }), [state, push, replace, back, path]);
  return <NavigatorContext.Provider value={value}>{children}</NavigatorContext.Provider>;
}

function useNavigatorContext(): NavigatorContextValue {
  const value = useContext(NavigatorContext);
  if (!value) throw new Error('useNavigation needs a NavigatorProvider above it');
  return value;
}

export function useNavigation(): Navigation {
  const { push, replace, back, currentPath: path } = useNavigatorContext();
  return useMemo(() => ({ push, replace, back, currentPath: path }), [push, replace, back, path]);
}

export function useNavigatorState(): NavigatorState {
  return useNavigatorContext().state;
}

export function RouteParamsProvider({ params, children }: { params: RouteParams; children: ReactNode }) {
  return <RouteParamsContext.Provider value={params}>{children}</RouteParamsContext.Provider>;
}

export function useRouteParams(): RouteParams {
  return useContext(RouteParamsContext);
}
