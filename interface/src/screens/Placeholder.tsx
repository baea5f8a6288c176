import { ArrowRight } from '@phosphor-icons/react';
import { Pressable } from '../shell/Pressable';
import { useNavigationActions } from '../shell/navigator';
import type { TabRoute } from '../shell/routes';
import { Screen } from '../shell/Screen';
import { PLACEHOLDER_TEXTS, TAB_LABELS } from '../shell/texts';
import { colors, fonts, spacing, type } from '../shell/theme';

// Stand-ins for the routes whose screens are not built yet.
export function tabPlaceholder(route: TabRoute) {
  return function TabPlaceholder() {
    return (
      <Screen>
        <h1 dir="auto" style={{ margin: spacing.lg, fontFamily: fonts.bold, fontSize: type.heading }}>
          {TAB_LABELS[route]}
        </h1>
      </Screen>
    );
  };
}

// Stack screens and the category screen draw their own back control.
export function BackPlaceholder() {
  const { back } = useNavigationActions();
  return (
    <Screen>
      <div style={{ display: 'flex', flexDirection: 'row-reverse', padding: spacing.md }}>
        <Pressable
          aria-label={PLACEHOLDER_TEXTS.back}
          onPress={back}
          style={{ padding: spacing.xs, color: colors.text, borderRadius: 999 }}
        >
          <ArrowRight size={24} aria-hidden="true" />
        </Pressable>
      </div>
    </Screen>
  );
}
