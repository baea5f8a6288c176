import { BackButton } from '../shell/BackButton';
import type { TabRoute } from '../shell/routes';
import { Screen } from '../shell/Screen';
import { TAB_LABELS } from '../shell/texts';
import { fonts, spacing, type } from '../shell/theme';

// Stand-ins for the routes whose screens are not built yet.
export function tabPlaceholder(route: TabRoute) {
  return function TabPlaceholder() {
    return (
      <Screen>
        <h1 style={{ margin: spacing.lg, fontFamily: fonts.bold, fontSize: type.heading }}>{TAB_LABELS[route]}</h1>
      </Screen>
    );
  };
}

// Stack screens and the category screen draw their own back control.
export function BackPlaceholder() {
  return (
    <Screen>
      <div style={{ display: 'flex', padding: spacing.md }}>
        <BackButton />
      </div>
    </Screen>
  );
}
