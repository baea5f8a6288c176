import {
  DownloadSimple,
  FilmSlate,
  House,
  MagnifyingGlass,
  Television,
  UserCircle,
  type Icon,
} from '@phosphor-icons/react';
import type { CSSProperties } from 'react';
import { BOTTOM_BAR_CONTENT_HEIGHT, BOTTOM_BAR_MIN_INSET, sideBarWidth } from './layoutRules';
import { Link } from './Link';
import { Pressable } from './Pressable';
import { useNavigationActions } from './navigator';
import { TAB_ROUTES, type TabFrameRoute, type TabRoute } from './routes';
import { TAB_LABELS } from './texts';
import { colors, fonts, isTvApp, radius, spacing, type } from './theme';

const TAB_ICONS: Record<TabRoute, Icon> = {
  index: House,
  catalog: FilmSlate,
  television: Television,
  search: MagnifyingGlass,
  downloads: DownloadSimple,
  profile: UserCircle,
};

const ICON_SIZE = 24;
// The bottom safe-area inset is zero in a desktop window, so B is its floor.
const BOTTOM_INSET = BOTTOM_BAR_MIN_INSET;

interface TabBarProps {
  wide: boolean;
  activeRoute: TabFrameRoute;
}

function itemStyle(wide: boolean, active: boolean): CSSProperties {
  const color = active ? colors.brandLight : colors.muted;
  if (wide) {
    return {
      display: 'flex',
      alignItems: 'center',
      minHeight: 52,
      margin: `${spacing.xxs}px 0`,
      borderRadius: radius.control,
      background: active ? colors.elevated : 'transparent',
      color,
      fontFamily: fonts.regular,
      fontSize: type.body,
    };
  }
  return {
    flex: 1,
    display: 'flex',
    flexDirection: 'column',
    alignItems: 'center',
    justifyContent: 'center',
    color,
    fontFamily: fonts.regular,
    fontSize: 11,
  };
}

function TabItem({ route, wide, active }: { route: TabRoute; wide: boolean; active: boolean }) {
  const Glyph = TAB_ICONS[route];
  const { push } = useNavigationActions();
  const content = (
    <>
      <span style={{ display: 'flex', margin: spacing.xxs }} aria-hidden="true">
        <Glyph size={ICON_SIZE} weight={active ? 'fill' : 'regular'} />
      </span>
      <span style={wide ? undefined : { marginBottom: 2 }}>{TAB_LABELS[route]}</span>
    </>
  );
  if (isTvApp) {
    return (
      <Pressable role="tab" aria-selected={active} style={itemStyle(wide, active)} onPress={() => push(route)}>
        {content}
      </Pressable>
    );
  }
  return (
    <Link route={route} aria-current={active ? 'page' : undefined} style={itemStyle(wide, active)}>
      {content}
    </Link>
  );
}

export function TabBar({ wide, activeRoute }: TabBarProps) {
  const barStyle: CSSProperties = wide
    ? {
        width: sideBarWidth(isTvApp),
        minWidth: sideBarWidth(isTvApp),
        height: '100%',
        boxSizing: 'border-box',
        padding: `${spacing.lg}px ${spacing.sm}px`,
        borderInlineEnd: `1px solid ${colors.border}`,
        background: colors.surface,
        display: 'flex',
        flexDirection: 'column',
        overflowY: 'auto',
      }
    : {
        width: '100%',
        height: BOTTOM_BAR_CONTENT_HEIGHT + BOTTOM_INSET,
        boxSizing: 'border-box',
        padding: `6px 0 ${BOTTOM_INSET}px`,
        borderTop: `1px solid ${colors.border}`,
        background: colors.surface,
        display: 'flex',
        flexShrink: 0,
      };
  return (
    <nav style={barStyle} role={isTvApp ? 'tablist' : undefined} data-layout={wide ? 'side' : 'bottom'}>
      {TAB_ROUTES.map((route) => (
        <TabItem key={route} route={route} wide={wide} active={route === activeRoute} />
      ))}
    </nav>
  );
}
