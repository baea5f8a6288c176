import { CheckCircle, CreditCard, Crown } from '@phosphor-icons/react';
import { useMutation, useQuery } from '@tanstack/react-query';
import { useState, type CSSProperties, type ReactNode } from 'react';
import { openPaymentWindow } from '../../client/paymentWindow';
import { MOBILE_PAYMENT_RETURN_URL, startSubscriptionPayment } from '../../client/subscriptionPayments';
import {
  getSubscriptionPlans,
  subscriptionPlanKeys,
  type GatewayDriver,
  type PaymentGateway,
  type SubscriptionPlan,
} from '../../client/subscriptionPlans';
import { isFreeAccess, useAccessPolicy } from '../../shell/accountQueries';
import { useAuthStore } from '../../shell/authStore';
import { useNavigationActions } from '../../shell/navigator';
import { Pressable } from '../../shell/Pressable';
import { Screen } from '../../shell/Screen';
import { ScreenHeader } from '../../shell/ScreenHeader';
import { useSession } from '../../shell/session';
import { EmptyState, ErrorState, LoadingState } from '../../shell/StatusStates';
import { colors, fonts, radius, spacing } from '../../shell/theme';
import {
  gatewayKindText,
  monthsText,
  paymentIdFromReturn,
  planPriceText,
  selectedGatewayOf,
  selectedPlanOf,
} from './paymentRules';
import { SUBSCRIPTION_SCREEN_TEXTS as T } from './texts';

const CARD: CSSProperties = {
  border: `1px solid ${colors.border}`,
  background: colors.surface,
  borderRadius: radius.card,
  padding: spacing.md,
  boxSizing: 'border-box',
};

const SECTION_TITLE: CSSProperties = {
  margin: `${spacing.md}px 0 0`,
  fontFamily: fonts.bold,
  fontSize: 17,
};

function FreeAccessNotice() {
  return (
    <div
      style={{
        marginTop: spacing.xxl,
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        gap: spacing.sm,
        textAlign: 'center',
      }}
    >
      <Crown size={48} color={colors.yellow} weight="fill" aria-hidden="true" />
      <h2 style={{ margin: 0, fontFamily: fonts.bold, fontSize: 21 }}>{T.freeTitle}</h2>
      <p style={{ margin: 0, color: colors.muted, lineHeight: '26px' }}>{T.freeText}</p>
    </div>
  );
}

interface ChoiceCardProps {
  label: string;
  selected: boolean;
  onPress: () => void;
  icon: ReactNode;
  children: ReactNode;
}

function ChoiceCard({ label, selected, onPress, icon, children }: ChoiceCardProps) {
  return (
    <Pressable
      aria-label={label}
      aria-pressed={selected}
      onPress={onPress}
      style={{
        ...CARD,
        minHeight: 80,
        width: '100%',
        display: 'flex',
        alignItems: 'center',
        gap: spacing.sm,
        textAlign: 'start',
        borderColor: selected ? colors.brandLight : colors.border,
        background: selected ? colors.elevated : colors.surface,
      }}
    >
      {icon}
      {children}
    </Pressable>
  );
}

function PlanCard({
  plan,
  driver,
  selected,
  onPress,
}: {
  plan: SubscriptionPlan;
  driver: GatewayDriver | undefined;
  selected: boolean;
  onPress: () => void;
}) {
  return (
    <ChoiceCard
      label={`${T.choosePlanPrefix}${plan.name}`}
      selected={selected}
      onPress={onPress}
      icon={
        <CheckCircle
          size={24}
          weight={selected ? 'fill' : 'regular'}
          color={selected ? colors.brandLight : colors.muted}
          aria-hidden="true"
        />
      }
    >
      <span style={{ flex: 1, display: 'flex', flexDirection: 'column', gap: spacing.xxs }}>
        <span dir="auto" style={{ fontFamily: fonts.bold }}>
          {plan.name}
        </span>
        <span style={{ color: colors.muted, fontSize: 12 }}>{monthsText(plan.durationMonths)}</span>
      </span>
      <span style={{ fontFamily: fonts.bold, color: colors.brandLight }}>{planPriceText(plan, driver)}</span>
    </ChoiceCard>
  );
}

function GatewayCard({
  gateway,
  selected,
  onPress,
}: {
  gateway: PaymentGateway;
  selected: boolean;
  onPress: () => void;
}) {
  return (
    <ChoiceCard
      label={`${T.chooseGatewayPrefix}${gateway.name}`}
      selected={selected}
      onPress={onPress}
      icon={<CreditCard size={24} color={selected ? colors.brandLight : colors.muted} aria-hidden="true" />}
    >
      <span style={{ flex: 1, display: 'flex', flexDirection: 'column', gap: spacing.xxs }}>
        <span dir="auto" style={{ fontFamily: fonts.bold }}>
          {gateway.name}
        </span>
        <span style={{ color: colors.muted, fontSize: 12 }}>{gatewayKindText(gateway.driver)}</span>
      </span>
    </ChoiceCard>
  );
}

interface PurchaseFormProps {
  plans: SubscriptionPlan[];
  gateways: PaymentGateway[];
}

function PurchaseForm({ plans, gateways }: PurchaseFormProps) {
  const { push, replace } = useNavigationActions();
  const session = useSession();
  const user = useAuthStore((state) => state.user);
  const [pressedPlan, setPressedPlan] = useState<string | null>(null);
  const [pressedGateway, setPressedGateway] = useState<GatewayDriver | null>(null);
  const plan = selectedPlanOf(plans, pressedPlan);
  const gateway = selectedGatewayOf(gateways, pressedGateway);

  const start = useMutation({
    mutationFn: async () => {
      if (!plan || !gateway) throw new Error(T.chooseBoth);
      const started = await startSubscriptionPayment(plan.id, gateway.driver);
      // The service has created the payment; it is never cancelled from here, even if no window opens.
      const outcome = await openPaymentWindow(started.redirectUrl, MOBILE_PAYMENT_RETURN_URL);
      return { paymentId: started.payment.id, outcome };
    },
    onSuccess: ({ paymentId, outcome }) => {
      if (outcome.outcome === 'completed') {
        replace('subscription-result', { payment: paymentIdFromReturn(outcome.url, paymentId) });
      } else {
        push('subscription-result', { payment: paymentId });
      }
      session.paymentStarted();
    },
  });

  const busy = start.isPending;
  return (
    <>
      <div
        style={{
          ...CARD,
          display: 'flex',
          flexDirection: 'column',
          alignItems: 'center',
          gap: spacing.xs,
          textAlign: 'center',
        }}
      >
        <Crown size={36} color={colors.yellow} weight="fill" aria-hidden="true" />
        <h2 style={{ margin: 0, fontFamily: fonts.bold, fontSize: 21 }}>{T.introTitle}</h2>
        <p style={{ margin: 0, color: colors.muted, lineHeight: '26px' }}>{T.introText}</p>
      </div>
      <h2 style={SECTION_TITLE}>{T.plansTitle}</h2>
      {plans.map((item) => (
        <PlanCard
          key={item.id}
          plan={item}
          driver={gateway?.driver}
          selected={item === plan}
          onPress={() => setPressedPlan(item.id)}
        />
      ))}
      <h2 style={SECTION_TITLE}>{T.gatewaysTitle}</h2>
      {gateways.map((item) => (
        <GatewayCard
          key={item.driver}
          gateway={item}
          selected={item === gateway}
          onPress={() => setPressedGateway(item.driver)}
        />
      ))}
      {start.isError && !busy ? (
        <p role="alert" dir="auto" style={{ margin: 0, color: colors.danger }}>
          {start.error.message}
        </p>
      ) : null}
      <Pressable
        aria-label={T.payLabel}
        disabled={busy}
        onPress={() => (user ? start.mutate() : push('login'))}
        style={{
          minHeight: 54,
          marginTop: spacing.sm,
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
          gap: spacing.xs,
          background: colors.brand,
          borderRadius: radius.control,
          color: colors.text,
          fontFamily: fonts.bold,
          opacity: busy ? 0.6 : 1,
          cursor: busy ? 'default' : 'pointer',
        }}
      >
        {busy ? <span className="cinavo-spinner" aria-hidden="true" /> : <CreditCard size={22} aria-hidden="true" />}
        <span>{busy ? T.redirecting : user ? T.pay : T.signInToBuy}</span>
      </Pressable>
    </>
  );
}

function SubscriptionBody() {
  const policy = useAccessPolicy();
  const free = isFreeAccess(policy);
  const plans = useQuery({ queryKey: subscriptionPlanKeys.plans(), queryFn: getSubscriptionPlans, enabled: !free });

  if (policy.isPending || (!free && plans.isPending)) return <LoadingState label={T.loadingPlans} />;
  if (policy.isError && !policy.data) {
    return <ErrorState message={policy.error.message} onRetry={() => void policy.refetch()} />;
  }
  if (free) return <FreeAccessNotice />;
  if (plans.isError && !plans.data) {
    return <ErrorState message={plans.error.message} onRetry={() => void plans.refetch()} />;
  }
  const { plans: list = [], gateways = [] } = plans.data ?? {};
  if (list.length > 0 && gateways.length > 0) return <PurchaseForm plans={list} gateways={gateways} />;
  return <EmptyState message={T.nothingToBuy} />;
}

export function SubscriptionScreen() {
  return (
    <Screen>
      <div
        style={{
          display: 'flex',
          flexDirection: 'column',
          gap: spacing.sm,
          padding: spacing.md,
          paddingBottom: spacing.xxl,
          maxWidth: 720,
          margin: '0 auto',
        }}
      >
        <ScreenHeader heading={T.heading} minHeight={52} gap={spacing.xs} />
        <SubscriptionBody />
      </div>
    </Screen>
  );
}
