import { CheckCircle, ClockCounterClockwise, WarningCircle } from '@phosphor-icons/react';
import { useQuery } from '@tanstack/react-query';
import { useEffect, type CSSProperties } from 'react';
import {
  getSubscriptionPayment,
  subscriptionPaymentKeys,
  type SubscriptionPayment,
} from '../../client/subscriptionPayments';
import { useAuthStore } from '../../shell/authStore';
import { useNavigationActions, useRouteParams } from '../../shell/navigator';
import { Pressable } from '../../shell/Pressable';
import { Screen } from '../../shell/Screen';
import { useSession } from '../../shell/session';
import { ErrorState, LoadingState } from '../../shell/StatusStates';
import { colors, fonts, radius, spacing } from '../../shell/theme';
import { PAYMENT_RESULT_TEXTS as T } from './texts';

const PAYMENT_POLL_MS = 2000;

const BUTTON: CSSProperties = {
  minHeight: 50,
  padding: `0 ${spacing.lg}px`,
  borderRadius: radius.control,
  fontFamily: fonts.bold,
};

const CENTRED: CSSProperties = {
  display: 'flex',
  flexDirection: 'column',
  alignItems: 'center',
  justifyContent: 'center',
  minHeight: '100%',
  padding: spacing.md,
  boxSizing: 'border-box',
};

function ResultCard({ payment }: { payment: SubscriptionPayment }) {
  const { replace } = useNavigationActions();
  const { status } = payment;
  const title = status === 'paid' ? T.paidTitle : status === 'pending' ? T.pendingTitle : T.failedTitle;
  const message =
    status === 'paid'
      ? `${T.paidMessagePrefix}${payment.planName}${T.paidMessageSuffix}`
      : status === 'pending'
        ? T.pendingMessage
        : T.failedMessage;
  return (
    <section
      aria-label={title}
      style={{
        width: '100%',
        maxWidth: 460,
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        gap: spacing.md,
        padding: spacing.lg,
        boxSizing: 'border-box',
        textAlign: 'center',
        background: colors.surface,
        border: `1px solid ${status === 'paid' ? colors.success : colors.border}`,
        borderRadius: radius.card,
      }}
    >
      {status === 'paid' ? (
        <CheckCircle size={64} weight="fill" color={colors.success} aria-hidden="true" />
      ) : status === 'pending' ? (
        <ClockCounterClockwise size={64} color={colors.yellow} aria-hidden="true" />
      ) : (
        <WarningCircle size={64} color={colors.danger} aria-hidden="true" />
      )}
      <h1 style={{ margin: 0, fontFamily: fonts.bold, fontSize: 23 }}>{title}</h1>
      <p style={{ margin: 0, color: colors.muted, lineHeight: '27px' }}>{message}</p>
      {status === 'paid' && payment.referenceId ? (
        <p style={{ margin: 0, fontFamily: fonts.bold, color: colors.brandLight }}>
          {`${T.trackingPrefix}${payment.referenceId}`}
        </p>
      ) : null}
      {status === 'pending' ? <span className="cinavo-spinner" role="progressbar" aria-label={title} /> : null}
      <Pressable
        aria-label={T.accountLabel}
        onPress={() => replace('profile')}
        style={{ ...BUTTON, width: '100%', background: colors.brand, color: colors.text }}
      >
        {T.account}
      </Pressable>
      {status === 'failed' ? (
        <Pressable
          aria-label={T.retryLabel}
          onPress={() => replace('subscription')}
          style={{ ...BUTTON, color: colors.brandLight }}
        >
          {T.retry}
        </Pressable>
      ) : null}
    </section>
  );
}

function ResultBody() {
  const { push } = useNavigationActions();
  const session = useSession();
  const { payment: paymentId } = useRouteParams();
  const user = useAuthStore((state) => state.user);
  const ready = useAuthStore((state) => state.ready);
  const enabled = paymentId !== undefined && paymentId !== '' && user !== null;
  const query = useQuery({
    queryKey: subscriptionPaymentKeys.payment(paymentId ?? ''),
    queryFn: () => getSubscriptionPayment(paymentId ?? ''),
    enabled,
    // Polls only while the service has not settled it; interval polls pause while the window is hidden.
    refetchInterval: (current) => (current.state.data?.status === 'pending' ? PAYMENT_POLL_MS : false),
  });
  const status = query.data?.status;

  useEffect(() => {
    if (status === 'paid') session.paymentPaid();
  }, [status, session]);

  if (!ready || (enabled && query.isPending)) return <LoadingState label={T.checking} />;
  if (!user) {
    return (
      <div style={{ display: 'flex', flexDirection: 'column', alignItems: 'center' }}>
        <ErrorState message={T.signInNeeded} />
        <Pressable onPress={() => push('login')} style={{ ...BUTTON, background: colors.brand, color: colors.text }}>
          {T.signIn}
        </Pressable>
      </div>
    );
  }
  if (!enabled || !query.data) {
    return (
      <ErrorState
        message={query.error?.message ?? T.noPaymentId}
        onRetry={enabled ? () => void query.refetch() : undefined}
      />
    );
  }
  return <ResultCard payment={query.data} />;
}

export function PaymentResultScreen() {
  return (
    <Screen>
      <div style={CENTRED}>
        <ResultBody />
      </div>
    </Screen>
  );
}
