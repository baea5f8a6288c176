import type { AnchorHTMLAttributes, CSSProperties, MouseEvent, ReactNode } from 'react';
import { useNavigationActions } from './navigator';
import type { PressState } from './Pressable';
import { buildPath, type RouteName, type RouteParams } from './routes';
import { usePressed } from './usePressed';

export interface LinkProps extends Omit<AnchorHTMLAttributes<HTMLAnchorElement>, 'href' | 'style' | 'children'> {
  route: RouteName;
  params?: RouteParams;
  style?: CSSProperties | ((state: PressState) => CSSProperties);
  children?: ReactNode;
}

function opensElsewhere(event: MouseEvent): boolean {
  return event.button !== 0 || event.metaKey || event.ctrlKey || event.shiftKey || event.altKey;
}

// A real anchor, so assistive technology announces a link; activation pushes the route.
export function Link({ route, params, style, children, onClick, ...rest }: LinkProps) {
  const { push } = useNavigationActions();
  const [pressed, pressHandlers] = usePressed();
  const own = typeof style === 'function' ? style({ pressed }) : style;
  return (
    <a
      {...rest}
      {...pressHandlers}
      href={buildPath(route, params)}
      style={{ color: 'inherit', textDecoration: 'none', ...own }}
      onClick={(event) => {
        onClick?.(event);
        if (event.defaultPrevented || opensElsewhere(event)) return;
        event.preventDefault();
        push(route, params);
      }}
    >
      {children}
    </a>
  );
}
