import {
  CaretLeft,
  ClockCounterClockwise,
  Crown,
  Heart,
  ListBullets,
  PlayCircle,
  ShieldCheck,
  SignOut,
  UserCircle,
  type Icon,
} from '@phosphor-icons/react';
import { useQuery, useQueryClient, type UseQueryResult } from '@tanstack/react-query';
import { useEffect, useState, type CSSProperties, type ReactNode } from 'react';
import type { User } from '../../client/auth';
import { collectionKeys, getCollections } from '../../client/collections';
import { favoriteKeys, getFavorites } from '../../client/favorites';
import { getSubscriptionPurchases, subscriptionPurchaseKeys } from '../../client/subscriptionPurchases';
import { getLocalProgress, localProgressKeys } from '../../playback/localProgress';
import { isFreeAccess, useAccessPolicy, useCurrentSubscription } from '../../shell/accountQueries';
import { useAuthStore } from '../../shell/authStore';
import { Link } from '../../shell/Link';
import { MediaCard } from '../../shell/MediaCard';
import { useNavigationActions, useNavigatorState } from '../../shell/navigator';
import { Pressable } from '../../shell/Pressable';
import { QueryBlock } from '../../shell/QueryBlock';
import { Screen } from '../../shell/Screen';
import { useSession } from '../../shell/session';
import { LoadingState } from '../../shell/StatusStates';
import { colors, fonts, radius, spacing, type } from '../../shell/theme';
import {
  accessStatusText,
  amountText,
  continueWatchingRows,
  dateText,
  expiryText,
  persianNumber,
  progressText,
  purchaseLine,
  showsBuyButton,
  validityLine,
  watchParams,
  type AccessFacts,
} from './profileRules';
import { PROFILE_TEXTS as T } from './texts';

const PRIMARY_BUTTON: CSSProperties = {
  minHeight: 50,
  padding: '0 28px',
  background: colors.brand,
  borderRadius: radius.pill,
  color: colors.text,
  fontFamily: fonts.bold,
};

const FRAME: CSSProperties = {
  background: colors.surface,
  border: `1px solid ${colors.border}`,
  borderRadius: radius.card,
  overflow: 'hidden',
};

const ROW: CSSProperties = { display: 'flex', alignItems: 'center' };
const MUTED: CSSProperties = { margin: 0, color: colors.muted };

function SignedOut() {
  const { push } = useNavigationActions();
  return (
    <div
      style={{
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        justifyContent: 'center',
        gap: spacing.md,
        padding: spacing.lg,
        minHeight: '100%',
        boxSizing: 'border-box',
        textAlign: 'center',
      }}
    >
      <UserCircle size={76} color={colors.brandLight} aria-hidden="true" />
      <h1 style={{ margin: 0, fontFamily: fonts.bold, fontSize: type.heading }}>{T.signedOutHeading}</h1>
      <p style={{ margin: 0, color: colors.muted, lineHeight: '25px', textAlign: 'center' }}>{T.signedOutText}</p>
      <Pressable onPress={() => push('login')} style={PRIMARY_BUTTON}>
        {T.signIn}
      </Pressable>
    </div>
  );
}

function SectionTitle({ icon: SectionIcon, color, children }: { icon: Icon; color: string; children: string }) {
  return (
    <h2
      style={{
        ...ROW,
        gap: spacing.xs,
        margin: `${spacing.xl}px 0 ${spacing.md}px`,
        fontFamily: fonts.bold,
        fontSize: type.title,
        fontWeight: 'normal',
      }}
    >
      <SectionIcon size={22} color={color} weight={SectionIcon === Heart ? 'fill' : 'regular'} aria-hidden="true" />
      <span>{children}</span>
    </h2>
  );
}

function Spinner({ label }: { label: string }) {
  return (
    <div style={{ ...ROW, justifyContent: 'center', minHeight: 48 }}>
      <span className="cinavo-spinner" role="progressbar" aria-label={label} />
    </div>
  );
}

function ErrorRow({ error, onRetry }: { error: Error; onRetry: () => void }) {
  return (
    <Pressable onPress={onRetry} style={{ minHeight: 48, width: '100%', color: colors.danger, textAlign: 'start' }}>
      {`${error.message}${T.retrySuffix}`}
    </Pressable>
  );
}

// One block's own states: its spinner, its error row with its own retry, or its content.
function SectionQuery<T>({
  query,
  label,
  children,
}: {
  query: UseQueryResult<T>;
  label: string;
  children: (data: T) => ReactNode;
}) {
  return (
    <QueryBlock
      query={query}
      loading={<Spinner label={label} />}
      failure={(error, retry) => <ErrorRow error={error} onRetry={retry} />}
    >
      {children}
    </QueryBlock>
  );
}

function DetailRow({ label, value }: { label: string; value: string }) {
  return (
    <div style={{ ...ROW, justifyContent: 'space-between', gap: spacing.md }}>
      <span style={{ color: colors.muted }}>{label}</span>
      <span style={{ fontFamily: fonts.semiBold }}>{value}</span>
    </div>
  );
}

function IdentityCard({ user }: { user: User }) {
  return (
    <section
      style={{
        ...FRAME,
        display: 'flex',
        flexDirection: 'column',
        gap: spacing.md,
        padding: spacing.lg,
      }}
    >
      <div style={{ ...ROW, gap: spacing.md }}>
        <UserCircle size={58} color={colors.brandLight} aria-hidden="true" />
        <div style={{ display: 'flex', flexDirection: 'column', gap: spacing.xxs, minWidth: 0 }}>
          <span dir="auto" style={{ fontFamily: fonts.bold, fontSize: type.title }}>
            {user.name}
          </span>
          <span dir="ltr" style={{ color: colors.muted }}>
            {user.email}
          </span>
        </div>
      </div>
      <hr style={{ margin: 0, border: 'none', borderTop: `1px solid ${colors.border}` }} />
      <DetailRow label={T.memberSince} value={dateText(user.createdAt)} />
      <DetailRow label={T.emailStatus} value={user.emailVerifiedAt ? T.emailVerified : T.emailNotVerified} />
    </section>
  );
}

function AccessCard({ facts }: { facts: AccessFacts }) {
  const admin = facts.role === 'admin';
  const expiry = expiryText(facts);
  return (
    <section
      style={{
        ...ROW,
        gap: spacing.md,
        marginTop: spacing.md,
        minHeight: 96,
        padding: spacing.md,
        boxSizing: 'border-box',
        background: colors.elevated,
        border: `1px solid ${colors.border}`,
        borderRadius: radius.card,
      }}
    >
      {admin ? (
        <ShieldCheck size={28} color={colors.cyan} aria-hidden="true" />
      ) : (
        <Crown size={28} color={colors.yellow} aria-hidden="true" />
      )}
      <div style={{ display: 'flex', flexDirection: 'column', gap: spacing.xxs }}>
        <span style={{ fontFamily: fonts.bold }}>{T.accessTitle}</span>
        <span style={{ fontFamily: fonts.semiBold, color: colors.brandLight }}>{accessStatusText(facts)}</span>
        {expiry ? <span style={{ color: colors.muted }}>{expiry}</span> : null}
      </div>
    </section>
  );
}

function PurchaseHistory({ enabled }: { enabled: boolean }) {
  const purchases = useQuery({
    queryKey: subscriptionPurchaseKeys.purchases(),
    queryFn: getSubscriptionPurchases,
    enabled,
  });
  return (
    <section>
      <SectionTitle icon={ClockCounterClockwise} color={colors.yellow}>
        {T.purchasesTitle}
      </SectionTitle>
      <SectionQuery query={purchases} label={T.purchasesTitle}>
        {(list) =>
          list.length === 0 ? (
            <p style={MUTED}>{T.noPurchases}</p>
          ) : (
            <ul style={{ ...FRAME, listStyle: 'none', margin: 0, padding: 0 }}>
              {list.map((purchase) => (
                <li
                  key={purchase.id}
                  style={{
                    display: 'flex',
                    flexDirection: 'column',
                    gap: 6,
                    padding: spacing.md,
                    borderBottom: `1px solid ${colors.border}`,
                  }}
                >
                  <div style={{ ...ROW, justifyContent: 'space-between', gap: spacing.md }}>
                    <span dir="auto" style={{ fontFamily: fonts.bold }}>
                      {purchase.planName}
                    </span>
                    <span style={{ fontFamily: fonts.semiBold, color: colors.brandLight }}>{amountText(purchase)}</span>
                  </div>
                  <p style={{ ...MUTED, fontSize: 12 }}>{purchaseLine(purchase)}</p>
                  <p style={{ ...MUTED, fontSize: 12 }}>{validityLine(purchase)}</p>
                  {purchase.referenceId ? (
                    <p dir="ltr" style={{ ...MUTED, fontSize: 12, textAlign: 'left' }}>
                      {purchase.referenceId}
                    </p>
                  ) : null}
                </li>
              ))}
            </ul>
          )
        }
      </SectionQuery>
    </section>
  );
}

function Collections() {
  const collections = useQuery({ queryKey: collectionKeys.collections(), queryFn: getCollections });
  return (
    <section>
      <SectionTitle icon={ListBullets} color={colors.cyan}>
        {T.listsTitle}
      </SectionTitle>
      <SectionQuery query={collections} label={T.listsTitle}>
        {(list) => (
          <div style={{ ...FRAME, display: 'flex', flexDirection: 'column' }}>
            {list.map((collection) => (
              <Link
                key={collection.id}
                route="collection"
                params={{ id: String(collection.id) }}
                style={{
                  ...ROW,
                  gap: spacing.sm,
                  minHeight: 58,
                  padding: `0 ${spacing.md}px`,
                  borderBottom: `1px solid ${colors.border}`,
                }}
              >
                <span dir="auto" style={{ fontFamily: fonts.semiBold }}>
                  {collection.name}
                </span>
                <span style={{ color: colors.muted }}>
                  {persianNumber(collection.itemsCount)}
                  {T.titlesSuffix}
                </span>
                <CaretLeft size={18} color={colors.muted} aria-hidden="true" style={{ marginInlineStart: 'auto' }} />
              </Link>
            ))}
          </div>
        )}
      </SectionQuery>
    </section>
  );
}

function Favorites() {
  const favorites = useQuery({ queryKey: favoriteKeys.favorites(), queryFn: getFavorites });
  return (
    <section>
      <SectionTitle icon={Heart} color={colors.pink}>
        {T.favoritesTitle}
      </SectionTitle>
      <SectionQuery query={favorites} label={T.favoritesTitle}>
        {(list) =>
          list.length === 0 ? (
            <p style={MUTED}>{T.noFavorites}</p>
          ) : (
            // Right to left like the page, so the rail opens at its right end.
            <div style={{ display: 'flex', gap: spacing.md, overflowX: 'auto', scrollbarWidth: 'none' }}>
              {list.map((title) => (
                <MediaCard key={title.id} item={title} />
              ))}
            </div>
          )
        }
      </SectionQuery>
    </section>
  );
}

function ContinueWatching({ focused }: { focused: boolean }) {
  const queryClient = useQueryClient();
  const progress = useQuery({ queryKey: localProgressKeys.entries(), queryFn: getLocalProgress });
  // Re-read on every visit to the tab: the watch screen writes the store while the tab is hidden.
  useEffect(() => {
    if (focused) void queryClient.invalidateQueries({ queryKey: localProgressKeys.entries() });
  }, [focused, queryClient]);
  const rows = continueWatchingRows(progress.data ?? []);
  return (
    <section>
      <SectionTitle icon={ClockCounterClockwise} color={colors.brandLight}>
        {T.continueTitle}
      </SectionTitle>
      {rows.length === 0 ? (
        <p style={MUTED}>{T.noProgress}</p>
      ) : (
        <div style={{ ...FRAME, display: 'flex', flexDirection: 'column' }}>
          {rows.map((entry) => (
            <Link
              key={entry.slug}
              route="watch"
              params={watchParams(entry)}
              style={{
                ...ROW,
                gap: spacing.sm,
                minHeight: 68,
                padding: `0 ${spacing.md}px`,
                borderBottom: `1px solid ${colors.border}`,
              }}
            >
              <PlayCircle size={26} color={colors.brandLight} aria-hidden="true" />
              <span style={{ display: 'flex', flexDirection: 'column', gap: spacing.xxs }}>
                <span dir="auto" style={{ fontFamily: fonts.semiBold }}>
                  {entry.title}
                </span>
                <span style={{ color: colors.muted }}>{progressText(entry)}</span>
              </span>
            </Link>
          ))}
        </div>
      )}
    </section>
  );
}

function AccountPage({ user, focused }: { user: User; focused: boolean }) {
  const { push } = useNavigationActions();
  const session = useSession();
  const policy = useAccessPolicy();
  const subscription = useCurrentSubscription(true);
  const [signingOut, setSigningOut] = useState(false);
  const facts: AccessFacts = { role: user.role, freeAccess: isFreeAccess(policy), subscription: subscription.data };
  const policyKnown = policy.data !== undefined;

  const signOut = async () => {
    setSigningOut(true);
    await session.signOut();
  };

  return (
    <div style={{ padding: spacing.md, paddingBottom: spacing.xxl, maxWidth: 860, margin: '0 auto' }}>
      <h1 style={{ margin: `0 0 ${spacing.lg}px`, fontFamily: fonts.bold, fontSize: type.heading }}>{T.pageTitle}</h1>
      <IdentityCard user={user} />
      <AccessCard facts={facts} />
      {showsBuyButton(facts) ? (
        <div style={{ ...ROW, marginTop: spacing.md }}>
          <Pressable aria-label={T.buyLabel} onPress={() => push('subscription')} style={PRIMARY_BUTTON}>
            {subscription.data?.isActive ? T.renew : T.buy}
          </Pressable>
        </div>
      ) : null}
      {policyKnown && !facts.freeAccess ? <PurchaseHistory enabled /> : null}
      <Collections />
      <Favorites />
      <ContinueWatching focused={focused} />
      <Pressable
        onPress={() => void signOut()}
        disabled={signingOut}
        style={{
          ...ROW,
          justifyContent: 'center',
          gap: spacing.xs,
          width: '100%',
          marginTop: spacing.xxl,
          minHeight: 50,
          border: `1px solid ${colors.danger}`,
          borderRadius: radius.control,
          color: colors.danger,
          fontFamily: fonts.bold,
        }}
      >
        <SignOut size={22} aria-hidden="true" />
        <span>{T.signOut}</span>
      </Pressable>
    </div>
  );
}

export function ProfileScreen() {
  const user = useAuthStore((state) => state.user);
  const ready = useAuthStore((state) => state.ready);
  const { tab, stack } = useNavigatorState();
  const focused = stack.length === 0 && tab.route === 'profile';
  return (
    <Screen>{!ready ? <LoadingState /> : user ? <AccountPage user={user} focused={focused} /> : <SignedOut />}</Screen>
  );
}
