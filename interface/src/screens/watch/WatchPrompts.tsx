import { SignIn } from '@phosphor-icons/react';
import type { CSSProperties, ReactNode } from 'react';
import { useNavigationActions } from '../../shell/navigator';
import { Pressable } from '../../shell/Pressable';
import { ErrorState, LoadingState, StatusScreen } from '../../shell/StatusStates';
import { colors, fonts, radius, spacing } from '../../shell/theme';
import { WATCH_TEXTS } from './texts';
import { WatchBackButton } from './WatchControls';

const PRIMARY: CSSProperties = {
  width: '100%',
  minHeight: 50,
  borderRadius: radius.control,
  background: colors.brand,
  color: colors.text,
  fontFamily: fonts.bold,
};

const STATUS_BLOCK: CSSProperties = {
  flexDirection: 'column',
  padding: `100px ${spacing.md}px ${spacing.lg}px`,
  boxSizing: 'border-box',
};

// Every view but the player: the back button over a centred block.
function StatusView({ onLeave, children }: { onLeave: () => void; children: ReactNode }) {
  return (
    <StatusScreen back={<WatchBackButton onLeave={onLeave} onSurface />} style={STATUS_BLOCK}>
      {children}
    </StatusScreen>
  );
}

export function WatchLoadingView({ onLeave }: { onLeave: () => void }) {
  return (
    <StatusView onLeave={onLeave}>
      <LoadingState label={WATCH_TEXTS.preparing} />
    </StatusView>
  );
}

export function WatchErrorView({
  message,
  onRetry,
  onLeave,
}: {
  message: string;
  onRetry?: () => void;
  onLeave: () => void;
}) {
  return (
    <StatusView onLeave={onLeave}>
      <ErrorState message={message} onRetry={onRetry} />
    </StatusView>
  );
}

export function SignInPrompt({ onLeave }: { onLeave: () => void }) {
  const { push } = useNavigationActions();
  return (
    <StatusView onLeave={onLeave}>
      <div
        style={{
          width: '100%',
          maxWidth: 420,
          padding: spacing.xl,
          boxSizing: 'border-box',
          borderRadius: radius.card,
          border: `1px solid ${colors.border}`,
          background: colors.surface,
          display: 'flex',
          flexDirection: 'column',
          alignItems: 'center',
          gap: spacing.md,
          textAlign: 'center',
        }}
      >
        <SignIn size={44} color={colors.brandLight} aria-hidden="true" />
        <h2 style={{ margin: 0, fontFamily: fonts.bold, fontSize: 22, fontWeight: 'normal' }}>
          {WATCH_TEXTS.signInHeading}
        </h2>
        <p style={{ margin: 0, color: colors.muted, lineHeight: '26px' }}>{WATCH_TEXTS.signInText}</p>
        <div style={{ width: '100%', display: 'flex', flexDirection: 'column', alignItems: 'center', gap: spacing.sm }}>
          <Pressable onPress={() => push('login')} style={PRIMARY}>
            {WATCH_TEXTS.signInButton}
          </Pressable>
          <Pressable
            onPress={onLeave}
            style={{ minHeight: 44, padding: `0 ${spacing.md}px`, color: colors.muted, fontFamily: fonts.bold }}
          >
            {WATCH_TEXTS.goBack}
          </Pressable>
        </div>
      </div>
    </StatusView>
  );
}

export function SubscriptionPrompt({ onLeave }: { onLeave: () => void }) {
  const { push } = useNavigationActions();
  return (
    <StatusView onLeave={onLeave}>
      <ErrorState message={WATCH_TEXTS.subscriptionNeeded} />
      <div style={{ width: '100%', maxWidth: 420 }}>
        <Pressable onPress={() => push('subscription')} style={PRIMARY}>
          {WATCH_TEXTS.buySubscription}
        </Pressable>
      </div>
    </StatusView>
  );
}
